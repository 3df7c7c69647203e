// The read and read/write interfaces of the input method's shared settings: typed getters and setters
// over a store of texts. Keys are 8-bit texts compared without regard to ASCII case.
#pragma once

#include <string>

#include "platform/win32/types.h"

// Each getter leaves its output unchanged and answers false when the key is absent, the block is not open
// or the stored text does not decode as the asked type.
class IRInfWall {
public:
    virtual ~IRInfWall() = default;
    virtual bool GetByte(const char* key, BYTE* value) = 0;
    virtual bool GetPointHex(const char* key, POINT* value) = 0;
    virtual bool GetPoint(const char* key, POINT* value) = 0;
    virtual bool GetWString(const char* key, std::wstring* value) = 0;
    virtual bool GetUInt64(const char* key, ULONGLONG* value) = 0;
    virtual bool GetUInt32(const char* key, DWORD* value) = 0;
    virtual bool GetInt(const char* key, int* value) = 0;
    virtual bool GetString(const char* key, std::string* value) = 0;
    virtual bool GetBool(const char* key, bool* value) = 0;
    virtual bool IsMapped() = 0;
};

// Each setter answers whether the value is now stored; on failure the last error holds the reason
// (1 damaged block or missing argument, 8 block full, 13 remove of an absent key).
class IRWInfWall : public IRInfWall {
public:
    virtual bool SetByte(const char* key, BYTE value) = 0;
    virtual bool SetPointHex(const char* key, const POINT& value) = 0;
    virtual bool SetPoint(const char* key, const POINT& value) = 0;
    virtual bool SetWString(const char* key, const wchar_t* value) = 0;
    virtual bool SetWString(const char* key, const std::wstring& value) = 0;
    virtual bool SetUInt64(const char* key, ULONGLONG value) = 0;
    virtual bool SetUInt32(const char* key, DWORD value) = 0;
    virtual bool SetInt(const char* key, int value) = 0;
    virtual bool SetString(const char* key, const char* value) = 0;
    virtual bool SetBool(const char* key, bool value) = 0;
    virtual bool Remove(const char* key) = 0;
};

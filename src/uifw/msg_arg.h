// The framework's message block and the numbers it carries: message ids and the routes a message
// takes through the frame tree.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace uifw {

// Parameters are pointer-sized so that frames, paint views and Win32 records travel in them on a
// 64-bit system; `size` still tells a full block (48) from a short one (32) as the framework counts it.
struct tagKXMsgArg {
    int32_t id = 0;
    int32_t reserved0 = 0;
    int32_t size = 48;
    int32_t reserved1 = 0;
    intptr_t param[8] = {};
};

constexpr int32_t KXMSG_SIZE_FULL = 48;
constexpr int32_t KXMSG_SIZE_SHORT = 32;

// A full block with the given parameters, P0 first.
inline tagKXMsgArg MakeMsgArg(int32_t id, std::initializer_list<intptr_t> params = {}) {
    tagKXMsgArg a;
    a.id = id;
    a.size = params.size() <= 4 ? KXMSG_SIZE_SHORT : KXMSG_SIZE_FULL;
    int i = 0;
    for (intptr_t p : params) {
        if (i == 8) break;
        a.param[i++] = p;
    }
    return a;
}

// Routes (bit set): the ancestors after the target, the ancestors' pre-handlers before it, the target.
constexpr int KXROUTE_ANCESTORS = 1;
constexpr int KXROUTE_PRE = 2;
constexpr int KXROUTE_SELF = 4;
constexpr int KXROUTE_SELF_PRE = KXROUTE_PRE | KXROUTE_SELF;  // 6
constexpr int KXROUTE_ALL = 7;

// Message ids.
enum : int32_t {
    KXM_DESTROY = 1,
    KXM_TIMER = 2,
    KXM_MOUSEMOVE = 101,
    KXM_MOUSEENTER = 102,
    KXM_MOUSELEAVE = 103,
    KXM_LBUTTONDOWN = 105,
    KXM_LBUTTONUP = 106,
    KXM_RBUTTONDOWN = 107,
    KXM_RBUTTONUP = 108,
    KXM_CLICK = 109,
    KXM_SETCURSOR = 111,
    KXM_CAPTURELOST = 116,
    KXM_HITTEST = 803,
    KXM_PAINT = 901,
    KXM_ERASEBKGND = 902,
    KXM_SIZE = 903,
    KXM_MOVE = 904,
    KXM_COMMAND = 910,
    KXM_POSCHANGING = 912,
    KXM_DISPLAYCHANGE = 916,
    KXM_PREPAINT = 922,
    KXM_POSTPAINT = 923,
    KXM_PARENTCHANGED = 924,
    KXM_BKGROUNDCHANGED = 926,
    KXM_ALPHACHANGED = 927,
    KXM_SHOWWINDOW = 928,
    KXM_LOCKCHANGED = 929,
    KXM_MOVING = 931,
    KXM_SETTINGCHANGE = 932,
    KXM_PRINT = 936,
    KXM_USERMESSAGE = 938,
    KXM_POSCHANGED = 942,
    KXM_SIZECHANGED = 1101,
    KXM_POSITIONCHANGED = 1102,
    KXM_ZORDERCHANGED = 1103,
    KXM_WINDOWREGION = 1107,
    KXM_UNSEENCHANGED = 1108,
    KXM_WINDOWRECTCHANGED = 1109,
    KXM_PARENTVISIBLECHANGED = 1110,
    KXM_PARENTENABLEDCHANGED = 1111,
    KXM_ENABLECHANGED = 1112,
    KXM_PARENTNOTICE = 1113,
};

// Frame events told to outside observers.
constexpr int KXEVENT_DESTROYING = 101;
constexpr int KXEVENT_CLICKED = 1001;

}  // namespace uifw

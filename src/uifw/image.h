// CKXImage: a picture element, shared by the frames and buttons that show it (reference counted). It
// keeps its attributes and passes its decoded picture's events on to the frame that took it last.
// Decoding and drawing belong to the paint side and are not part of this class yet.
#pragma once

#include "uifw/element.h"
#include "uifw/events.h"
#include "uifw/ref_counted.h"

namespace uifw {

class CKXImage : public CKXElement {
public:
    CKXImage();
    ~CKXImage() override;

    ULONG AddRef() { return static_cast<ULONG>(count_.fetch_add(1, std::memory_order_relaxed) + 1); }
    ULONG Release();

    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    const char* GetTypeName() const override;
    // The creator's reference is a count like any other.
    void DropOwnerReference() override { Release(); }

    // The frame that most recently took this picture; replaces any earlier one.
    void SetSubscriber(IEvent* subscriber) { subscriber_ = subscriber; }
    IEvent* GetSubscriber() const { return subscriber_.get(); }
    // The stub the decoded picture fires its events to.
    IEvent* GetEventStub() const { return agent_.GetStub(); }

private:
    HRESULT OnImageEvent(const std::wstring& name, intptr_t parameter);

    std::atomic<LONG> count_{1};
    // Attribute texts as read (apart from "name"), written back unchanged.
    PropertyMap attributes_;
    RefPtr<IEvent> subscriber_;
    CEventAgent agent_;
};

}  // namespace uifw

// Framework messages along their routes, listeners and their stubs, frame events and named events.
#include "uifw/message_route.h"

#include <gtest/gtest.h>

#include <vector>

#include "recording_frame.h"
#include "uifw/image.h"

using namespace uifw;
using uifw_test::RecordingFrame;
using uifw_test::Seen;

namespace {

constexpr int kProbe = 5000;  // an id no base handler reacts to

struct Tree {
    std::vector<Seen> log;
    ElementPtr holder{new RecordingFrame(&log, L"root")};
    RecordingFrame* root = static_cast<RecordingFrame*>(holder.get());
    RecordingFrame* parent = new RecordingFrame(&log, L"parent");
    RecordingFrame* child = new RecordingFrame(&log, L"child");
    Tree() {
        EXPECT_EQ(parent->Create(root), S_OK);
        EXPECT_EQ(child->Create(parent), S_OK);
        log.clear();
    }
};

// A listener that records its calls and can clear either flag.
struct Listener {
    TKXMessageListener impl;
    std::vector<std::string>* trace;
    std::string tag;
    bool clearContinue = false;
    bool clearStep = false;
    HRESULT result = 0;
    Listener(std::vector<std::string>* t, std::string name) : trace(t), tag(std::move(name)) {
        impl.BindOnMessage([this](CKXFrame*, tagKXMsgArg* arg, BOOL*, intptr_t*, bool& cont, bool& step) {
            if (arg->id == kProbe) trace->push_back(tag);
            if (clearContinue) cont = false;
            if (clearStep) step = false;
            return result;
        });
    }
};

std::vector<std::string> Names(const std::vector<Seen>& log) {
    std::vector<std::string> out;
    for (const Seen& s : log) {
        if (s.id == kProbe) out.push_back(s.phase + ":" + std::string(s.frame.begin(), s.frame.end()));
    }
    return out;
}

}  // namespace

TEST(MessageRoute, RouteSevenRunsPreHandlersRootFirstThenTargetThenAncestorsUpwards) {
    Tree t;
    ASSERT_EQ(SendFrameMessage(t.child, kProbe, {}, KXROUTE_ALL), S_OK);
    EXPECT_EQ(Names(t.log),
              (std::vector<std::string>{"pre:root", "pre:parent", "main:child", "main:parent", "main:root"}));
    for (const Seen& s : t.log) EXPECT_EQ(s.source, L"child");
    t.log.clear();
    SendFrameMessage(t.child, kProbe, {}, KXROUTE_SELF_PRE);
    EXPECT_EQ(Names(t.log), (std::vector<std::string>{"pre:root", "pre:parent", "main:child"}));
    t.log.clear();
    SendFrameMessage(t.child, kProbe, {}, KXROUTE_SELF);
    EXPECT_EQ(Names(t.log), (std::vector<std::string>{"main:child"}));
}

TEST(MessageRoute, AHandlerClearingContinueStopsTheSendWithItsResult) {
    Tree t;
    t.parent->stopAt = kProbe;
    EXPECT_EQ(SendFrameMessage(t.child, kProbe, {}, KXROUTE_ALL), 7);
    EXPECT_EQ(Names(t.log),
              (std::vector<std::string>{"pre:root", "pre:parent", "main:child", "main:parent"}));
}

TEST(MessageRoute, ListenersRunFirstAndTheirFlagsDecideWhatFollows) {
    Tree t;
    std::vector<std::string> trace;
    Listener first(&trace, "first");
    Listener second(&trace, "second");
    ASSERT_EQ(t.child->AddMessageListener(first.impl.GetStub()), S_OK);
    ASSERT_EQ(t.child->AddMessageListener(second.impl.GetStub()), S_OK);
    EXPECT_EQ(t.child->AddMessageListener(first.impl.GetStub()), E_FAIL);  // no duplicates
    EXPECT_EQ(t.child->AddMessageListener(nullptr), E_FAIL);

    // Clearing continue: the remaining listeners still run, the handler and the ancestors do not.
    first.clearContinue = true;
    second.result = 42;
    EXPECT_EQ(SendFrameMessage(t.child, kProbe, {}, KXROUTE_ALL), 42);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Names(t.log), (std::vector<std::string>{"pre:root", "pre:parent"}));

    // Clearing step: the remaining listeners and the handler are skipped, but the send goes on.
    trace.clear();
    t.log.clear();
    first.clearContinue = false;
    first.clearStep = true;
    first.result = 9;
    EXPECT_EQ(SendFrameMessage(t.child, kProbe, {}, KXROUTE_SELF), 9);
    EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(Names(t.log).empty());
    SendFrameMessage(t.child, kProbe, {}, KXROUTE_ALL);
    EXPECT_EQ(Names(t.log), (std::vector<std::string>{"pre:root", "pre:parent", "main:parent", "main:root"}));
}

TEST(MessageRoute, StubsOutliveTheirListenerAndThenAnswerAccessDenied) {
    Tree t;
    zuno::RefPtr<IKXMessageListener> kept;
    {
        std::vector<std::string> trace;
        Listener gone(&trace, "gone");
        kept = zuno::RefPtr<IKXMessageListener>::Retain(gone.impl.GetStub());
        t.child->AddMessageListener(kept.Get());
    }
    tagKXMsgArg arg = MakeMsgArg(kProbe);
    bool cont = true, step = true;
    EXPECT_EQ(kept->OnMessage(t.child, &arg, nullptr, nullptr, cont, step), E_ACCESSDENIED);
    // The chain goes on past a dead listener.
    EXPECT_EQ(SendFrameMessage(t.child, kProbe, {}, KXROUTE_SELF), S_OK);
    EXPECT_EQ(Names(t.log), (std::vector<std::string>{"main:child"}));
    TKXMessageListener unbound;
    EXPECT_EQ(unbound.GetStub()->OnPreMessage(t.child, &arg, nullptr, nullptr, cont, step), E_ACCESSDENIED);
}

TEST(MessageRoute, FramesThatRefuseMessagesGetNothingNotEvenAttachment) {
    std::vector<Seen> log;
    ElementPtr holder(new RecordingFrame(&log, L"root"));
    auto* root = static_cast<RecordingFrame*>(holder.get());
    auto* mute = new RecordingFrame(&log, L"mute");
    mute->SetEnableMsg(FALSE);
    root->SetEnableMsg(FALSE);
    ASSERT_EQ(mute->Create(root), S_OK);
    for (const Seen& s : log) EXPECT_NE(s.id, KXM_PARENTCHANGED);
    EXPECT_EQ(SendFrameMessage(mute, kProbe, {}, KXROUTE_ALL), E_FAIL);
    EXPECT_EQ(SendFrameMessage(nullptr, kProbe, {}, KXROUTE_ALL), E_FAIL);

    // With messages allowed, attaching sends 924 naming the parent.
    root->SetEnableMsg(TRUE);
    auto* talker = new RecordingFrame(&log, L"talker");
    log.clear();
    ASSERT_EQ(talker->Create(root), S_OK);
    std::vector<std::string> attach;
    for (const Seen& s : log) {
        if (s.id == KXM_PARENTCHANGED)
            attach.push_back(s.phase + ":" + std::string(s.frame.begin(), s.frame.end()));
    }
    EXPECT_EQ(attach, (std::vector<std::string>{"pre:root", "main:talker", "main:root"}));
}

TEST(MessageRoute, BaseHandlersTrackHoverPressAndTooltips) {
    Tree t;
    t.child->SetToolText(L"tip");
    SendFrameMessage(t.child, KXM_MOUSEENTER, {10, 20, 0}, KXROUTE_ALL);
    EXPECT_TRUE(t.child->IsHovered());
    EXPECT_EQ(t.child->tooltip, L"tip");
    SendFrameMessage(t.child, KXM_LBUTTONDOWN, {10, 20, 0, 0}, KXROUTE_ALL);
    EXPECT_TRUE(t.child->IsPressed());
    EXPECT_EQ(t.child->tooltip, L"");
    EXPECT_EQ(t.parent->tooltipDestroys, 1);  // the ancestors hide theirs in the pre phase
    EXPECT_EQ(t.root->tooltipDestroys, 1);
    SendFrameMessage(t.child, KXM_MOUSELEAVE, {}, KXROUTE_ALL);
    EXPECT_FALSE(t.child->IsHovered());
    EXPECT_FALSE(t.parent->IsHovered());  // a message from another frame is not the parent's own
}

TEST(FrameEvents, ObserversForTheIdRunBeforeAllEventObserversAndDestroyIsTold) {
    std::vector<std::string> calls;
    auto* frame = new CKXFrame();
    ElementPtr holder(frame);
    FrameEventObserver byId([&](int id, CKXFrame* f, intptr_t p) {
        EXPECT_EQ(f, frame);
        calls.push_back("id" + std::to_string(id) + ":" + std::to_string(p));
    });
    FrameEventObserver any([&](int id, CKXFrame*, intptr_t) { calls.push_back("any" + std::to_string(id)); });
    frame->AddAnyFrameEventObserver(any);
    frame->AddAnyFrameEventObserver(any);  // only once
    frame->AddFrameEventObserver(KXEVENT_CLICKED, byId);
    frame->AddFrameEventObserver(KXEVENT_DESTROYING, byId);
    EXPECT_EQ(frame->AddFrameEventObserver(1, FrameEventObserver()), E_FAIL);
    EXPECT_EQ(frame->RemoveAnyFrameEventObserver(FrameEventObserver()), E_FAIL);

    frame->FireFrameEvent(KXEVENT_CLICKED, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"id1001:5", "any1001"}));
    calls.clear();
    frame->RemoveFrameEventObserverEverywhere(byId);
    frame->FireFrameEvent(KXEVENT_CLICKED, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"any1001"}));
    calls.clear();
    frame->AddFrameEventObserver(KXEVENT_DESTROYING, byId);
    frame->Destroy();
    EXPECT_EQ(calls, (std::vector<std::string>{"id101:0", "any101"}));
}

TEST(NamedEvents, APictureNotifiesOnlyTheFrameThatTookItLast) {
    ElementPtr holderA(new RecordingFrame(nullptr, L"a"));
    ElementPtr holderB(new RecordingFrame(nullptr, L"b"));
    auto* a = static_cast<RecordingFrame*>(holderA.get());
    auto* b = static_cast<RecordingFrame*>(holderB.get());
    const zuno::RefPtr<CKXImage> image = zuno::MakeRef<CKXImage>();
    a->SetBkground(image.Get());
    b->SetForeground(image.Get());
    const int aBefore = a->invalidations;
    // The decoded picture fires to the image's agent, which passes it on as "ImageUpdate".
    EXPECT_EQ(image->GetEventStub()->Fire(L"animationadvanced", 0), E_NOTIMPL);  // base InvalidFrame
    EXPECT_EQ(a->invalidations, aBefore);
    EXPECT_EQ(b->invalidations, 1);
    EXPECT_EQ(image->GetEventStub()->Fire(L"Other", 0), S_FALSE);
    EXPECT_EQ(b->invalidations, 1);

    // A destroyed frame lets go of its pictures at once.
    image->AddRef();
    EXPECT_EQ(image->Release(), 3u);  // ours, a's and b's
    a->Destroy();
    image->AddRef();
    EXPECT_EQ(image->Release(), 2u);

    // Once the subscribed frame is gone, its stub refuses.
    const auto stub = zuno::RefPtr<IEvent>::Retain(b->GetEventStub());
    holderB.reset();
    EXPECT_EQ(stub->Fire(L"ImageUpdate", 0), E_ACCESSDENIED);
    EXPECT_EQ(image->GetEventStub()->Fire(L"AnimationAdvanced", 0), E_ACCESSDENIED);
    CEventStub unbound;
    EXPECT_EQ(unbound.Fire(L"x", 0), E_ACCESSDENIED);
}

namespace {

// Counts the parent messages it hears through its own listener on its parent.
class ParentHearing : public RecordingFrame {
public:
    using RecordingFrame::RecordingFrame;
    HRESULT OnParentMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool& cont,
                            bool& step) override {
        if (arg->id == kProbe)
            heard.push_back(source ? std::string(source->Name().begin(), source->Name().end()) : "");
        return RecordingFrame::OnParentMessage(source, arg, handled, result, cont, step);
    }
    std::vector<std::string> heard;
};

}  // namespace

// A frame's children hear its own messages through their listeners on it; a message of one child routed
// up through the parent is not shown to the siblings (so routing costs do not grow with their number),
// and a child that left hears nothing more.
TEST(MessageRoute, ChildrenHearTheirParentsOwnMessagesOnly) {
    std::vector<Seen> log;
    ElementPtr holder(new RecordingFrame(&log, L"parent"));
    auto* parent = static_cast<RecordingFrame*>(holder.get());
    std::vector<ParentHearing*> kids;
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        kids.push_back(new ParentHearing(&log, name));
        ASSERT_EQ(kids.back()->Create(parent), S_OK);
    }
    ASSERT_EQ(parent->ChildListeners().size(), 3u);
    EXPECT_TRUE(parent->MessageListeners().empty());
    SendFrameMessage(kids[0], kProbe, {}, KXROUTE_ALL);
    for (ParentHearing* k : kids) EXPECT_TRUE(k->heard.empty());
    EXPECT_EQ(Names(log), (std::vector<std::string>{"pre:parent", "main:a", "main:parent"}));
    SendFrameMessage(parent, kProbe, {}, KXROUTE_ALL);
    for (ParentHearing* k : kids) EXPECT_EQ(k->heard, (std::vector<std::string>{"parent"}));
    // b leaves: it hears no more, the others still do.
    ASSERT_EQ(parent->RemoveChildFrame(kids[1]), S_OK);
    EXPECT_EQ(parent->ChildListeners().size(), 2u);
    SendFrameMessage(parent, kProbe, {}, KXROUTE_ALL);
    EXPECT_EQ(kids[0]->heard.size(), 2u);
    EXPECT_EQ(kids[1]->heard.size(), 1u);
    EXPECT_EQ(kids[2]->heard.size(), 2u);
    ElementPtr gone(kids[1]);
}

// The one counting rule: MakeRef hands out the first holder, Retain adds a count, Adopt takes one over,
// the last holder deletes, and misuse stops a debug build.
#include "platform/win32/ref_counted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using zuno::MakeRef;
using zuno::RefPtr;

// Records its own deletion.
class Tracked : public zuno::RefCounted<> {
public:
    explicit Tracked(int* deleted) : deleted_(deleted) {}
    ~Tracked() override { ++*deleted_; }

private:
    int* deleted_;
};

class Derived : public Tracked {
public:
    using Tracked::Tracked;
};

// A COM-style interface: AddRef and Release are pure and called through the interface.
class IShape {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual int Sides() = 0;

protected:
    virtual ~IShape() = default;
};

class Square final : public zuno::RefCounted<IShape> {
public:
    explicit Square(int* deleted) : deleted_(deleted) {}
    ~Square() override { ++*deleted_; }
    int Sides() override { return 4; }

private:
    int* deleted_;
};

// Hands out a new square with the count the caller owns, as a COM out-parameter does.
void OpenSquare(int* deleted, IShape** out) { *out = MakeRef<Square>(deleted).Detach(); }

TEST(RefCounted, TheLastHolderDeletesOnce) {
    int deleted = 0;
    {
        RefPtr<Tracked> first = MakeRef<Tracked>(&deleted);
        RefPtr<Tracked> copy = first;
        RefPtr<Tracked> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved, first);
        first.Reset();
        EXPECT_EQ(deleted, 0);
        // A borrowed pointer retained keeps the object after every other holder is gone.
        RefPtr<Tracked> kept = RefPtr<Tracked>::Retain(moved.Get());
        moved = nullptr;
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(kept->AddRef(), 2u);
        EXPECT_EQ(kept->Release(), 1u);
    }
    EXPECT_EQ(deleted, 1);

    // Detach hands the count out; Adopt takes it back without adding one.
    {
        Tracked* raw = MakeRef<Tracked>(&deleted).Detach();
        EXPECT_EQ(deleted, 1);
        RefPtr<Tracked> adopted = RefPtr<Tracked>::Adopt(raw);
        EXPECT_EQ(adopted->AddRef(), 2u);
        adopted->Release();
    }
    EXPECT_EQ(deleted, 2);

    // A holder of the base type shares the derived object's count.
    {
        RefPtr<Derived> derived = MakeRef<Derived>(&deleted);
        RefPtr<Tracked> base = derived;
        derived.Reset();
        EXPECT_EQ(deleted, 2);
    }
    EXPECT_EQ(deleted, 3);
}

TEST(RefCounted, InterfacesCountThroughTheirOwnAddRefAndRelease) {
    int deleted = 0;
    RefPtr<IShape> shape;
    OpenSquare(&deleted, shape.AdoptOut());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Sides(), 4);
    // Writing a new object through AdoptOut lets go of the one held before.
    OpenSquare(&deleted, shape.AdoptOut());
    EXPECT_EQ(deleted, 1);
    IShape* raw = shape.Get();
    raw->AddRef();
    shape.Reset();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(deleted, 2);
}

TEST(RefCounted, HoldersOnManyThreadsDeleteExactlyOnce) {
    int deleted = 0;
    {
        RefPtr<Tracked> shared = MakeRef<Tracked>(&deleted);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([shared] {
                for (int i = 0; i < 20000; ++i) {
                    RefPtr<Tracked> copy = shared;
                    RefPtr<Tracked> again = RefPtr<Tracked>::Retain(copy.Get());
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(shared->AddRef(), 2u);
        shared->Release();
    }
    EXPECT_EQ(deleted, 1);
}

#ifndef NDEBUG
TEST(RefCountedDeathTest, MisuseStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int deleted = 0;
    // Adopting a count nobody took: the holder's release goes below zero.
    EXPECT_DEATH(RefPtr<Tracked>::Adopt(new Tracked(&deleted)).Reset(),
                 "released more often than it was retained");
    // Deleting an object that still has a holder.
    EXPECT_DEATH(
        {
            RefPtr<Tracked> held = MakeRef<Tracked>(&deleted);
            delete held.Get();
        },
        "deleted while still held");
}
#endif

}  // namespace

// The windows of an object are listed with it: over a long run of gumps made, linked, fronted,
// moved between parents, given other owners and deleted, and of objects destroyed, what the owner's
// list finds is what a walk of every open gump finds.
#include "support/GumpTestSupport.h"

#include "gumps/GumpManager.h"
#include "gumps/GumpOwner.h"
#include "gumps/LiveGump.h"
#include "world/Mobiles.h"
#include "world/Objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Count is no kind but the number of them, the bound for a random pick.
enum class Kind { Plain, Container, Paperdoll, Shop, Bark, Stack, Course, Count };

class KindGump : public CGump {
public:
    KindGump(Kind k, CObj* object) : CGump(0, 0, object, 1, 4, 4), kind(k) {}
    bool IsContainerGump() const override { return kind == Kind::Container; }
    bool IsPaperdollGump() const override { return kind == Kind::Paperdoll; }
    bool IsShopGump() const override { return kind == Kind::Shop; }
    bool IsBarkGump() const override { return kind == Kind::Bark; }
    bool IsStackGump() const override { return kind == Kind::Stack; }
    bool IsCourseGump() const override { return kind == Kind::Course; }
    Kind kind;
};

// The walk of every open gump, front to back and each before its children.
CGump* WalkFind(CGump* first, const CObj* owner, bool wantPaperdoll, bool wantShop) {
    const bool containerLike = owner->IsContainerLike(), mobile = owner->IsMobile();
    for (CGump* g = first; g; g = g->nextSibling) {
        if (g->owner == owner && !g->IsBarkGump()) {
            // Course and stack gumps match whatever the two flags say and whatever the owner is.
            if (g->IsCourseGump() || g->IsStackGump()) return g;
            if (containerLike && !wantPaperdoll && !wantShop && g->IsContainerGump()) return g;
            if (mobile && ((wantPaperdoll && g->IsPaperdollGump()) || (wantShop && g->IsShopGump()))) return g;
            // With neither flag set, a mobile's window of another kind matches, a plain or a
            // container one included.
            if (mobile && !wantPaperdoll && !wantShop && !g->IsPaperdollGump() && !g->IsShopGump()) return g;
        }
        if (CGump* found = WalkFind(g->firstChild, owner, wantPaperdoll, wantShop)) return found;
    }
    return nullptr;
}

// A gump counts as holding itself, so Move also refuses to make a gump its own parent.
bool HoldsGump(const CGump* ancestor, const CGump* g) {
    for (; g; g = g->parent)
        if (g == ancestor) return true;
    return false;
}

class OwnerRun {
public:
    explicit OwnerRun(unsigned seed) : random_(seed) {
        for (int i = 0; i < 6; ++i) objects_.push_back(MakeObject());
    }
    ~OwnerRun() {
        // Closing takes the linked gumps first. The loop then frees gumps that were never linked,
        // asking IsLiveGump before each delete because an earlier delete may have taken children
        // along. The objects go last.
        CGumpManager::CloseAllGumps();
        for (CGump* g : gumps_)
            if (IsLiveGump(g)) delete g;
        for (CObj* o : objects_) delete o;
    }

    void Step() {
        // Two of the six picks make a gump and one deletes, so the population tends to grow
        // although a delete can take a whole subtree.
        switch (Pick(6)) {
        case 0:
        case 1: Make(); break;
        case 2: Delete(); break;
        case 3: Reown(); break;
        case 4: Move(); break;
        case 5: Replace(); break;
        }
        // A delete can destroy children that are also listed here. Their pointers must leave the
        // list before Check or the next step reads through them.
        std::erase_if(gumps_, [](CGump* g) { return !IsLiveGump(g); });
    }

    void Check() const {
        for (CObj* o : objects_) {
            // Both flags at once is not among the combinations compared.
            for (auto [paperdoll, shop] : {std::pair{false, false}, {true, false}, {false, true}})
                ASSERT_EQ(CGumpManager::FindGumpByOwner(o, paperdoll, shop),
                          WalkFind(CGumpManager::frontGump, o, paperdoll, shop))
                    << "paperdoll " << paperdoll << ", shop " << shop;
            // Sets are compared, so the order of the owner's list is left open; only top-level
            // gumps count here, while the finds above also reach children.
            std::set<CGump*> listed, walked;
            for (CGump* g : TopLevelGumpsOf(o)) listed.insert(g);
            for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
                if (g->owner == o) walked.insert(g);
            ASSERT_EQ(listed, walked);
        }
        for (const CGump* g : gumps_)
            ASSERT_TRUE(!g->owner || std::find(objects_.begin(), objects_.end(), g->owner.get()) != objects_.end())
                << "an owner is a live object";
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // One time in five there is no owner, so gumps also enter and leave the ownerless state.
    CObj* AnyObject() { return Pick(5) == 0 ? nullptr : objects_[static_cast<std::size_t>(Pick(6))]; }
    CGump* AnyGump() { return gumps_.empty() ? nullptr : gumps_[static_cast<std::size_t>(Pick(static_cast<int>(gumps_.size())))]; }
    // Serials come from a counter and do not repeat, so a replacement is a new object and not the
    // old one under its number.
    CObj* MakeObject() {
        const auto serial = next_++;
        return Pick(2) ? static_cast<CObj*>(new CMobile(serial, 400, 0))
                       : static_cast<CObj*>(new CContainerObj(0x40000000 | serial, 0x0E75, 0));
    }

    void Make() {
        auto* g = new KindGump(static_cast<Kind>(Pick(static_cast<int>(Kind::Count))), AnyObject());
        gumps_.push_back(g);
        // Of eight picks, five go to the top level, two under another gump, and one leaves the
        // gump unlinked but owned. The new gump is already in gumps_, so it can be picked as its
        // own parent and has to be refused; it has no children yet, so no deeper check is needed.
        const int where = Pick(8);
        if (where < 5)
            g->AddToParent(nullptr);
        else if (where < 7)
            if (CGump* parent = AnyGump(); parent != g) g->AddToParent(parent);
    }
    void Delete() {
        if (CGump* g = AnyGump()) delete g;
    }
    void Reown() {
        // A plain assignment: the owner's list has to follow it without a further call.
        if (CGump* g = AnyGump()) g->owner = AnyObject();
    }
    void Move() {
        CGump* g = AnyGump();
        if (!g) return;
        const int how = Pick(3);
        // A gump that is not open cannot be fronted here; that pick goes on to the last branch and
        // tries a new parent instead.
        if (how == 0 && g->IsOpen()) {
            g->BringToFront(true);
        } else if (how == 1) {
            g->AddToParent(nullptr);
        } else if (CGump* parent = AnyGump(); parent && !HoldsGump(g, parent)) {
            // Reached only if the new parent is not inside g. Otherwise the tree would become a
            // loop that WalkFind could not leave.
            g->AddToParent(parent);
        }
    }
    // An object goes and another takes its place.
    void Replace() {
        // A reference to the slot, so the list keeps six entries and Pick(6) stays in range. Gumps
        // may still name the object when it is destroyed, and Check then demands that none of them
        // keeps the old pointer.
        CObj*& o = objects_[static_cast<std::size_t>(Pick(6))];
        delete o;
        o = MakeObject();
    }

    std::mt19937 random_;
    std::vector<CObj*> objects_;
    std::vector<CGump*> gumps_;
    std::uint32_t next_ = 0x100;
};

TEST(GumpOwners, WhatTheOwnersListsFindIsWhatAWalkOfEveryGumpFinds) {
    gumptest::StartScreen();
    // Fixed seeds make a failing run repeatable, and the trace names the seed.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        OwnerRun run(seed);
        // An ASSERT inside Check returns from Check alone, so the loop has to ask for itself
        // whether one failed.
        for (int step = 0; step < 1500 && !::testing::Test::HasFatalFailure(); ++step) {
            run.Step();
            run.Check();
        }
    }
    CGumpManager::shutdown();
}

} // namespace

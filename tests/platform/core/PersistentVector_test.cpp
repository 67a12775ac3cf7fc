/*
 * Checks a list whose copies share elements until one of them changes. Contents are compared with
 * a plain vector given the same edits, while sharing is checked by identity, through
 * `sharesElement()`, `visitUnshared()` or element addresses, because equal text alone cannot show
 * that nothing was copied. Sizes next to powers of 32 exercise the places where the tree gains a
 * node or a level. The last test reads a copy on another thread while the original is being
 * changed.
 */
#include "platform/core/PersistentVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>

namespace kelmo {
namespace {

// Each element has its own text, so an element that lands at the wrong index shows up in a
// comparison.
std::vector<std::string> names(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back("item " + std::to_string(i));
    return out;
}

// Sizes around the node boundaries: one leaf, two levels, three levels.
const std::size_t kSizes[] = {0, 1, 31, 32, 33, 1023, 1024, 1025, 20'000, 32'769};

TEST(PersistentVector, HoldsItsElementsInOrderWhicheverWayItWasBuilt) {
    // 1,024 is 32 × 32 and 32,768 is 32 × 1,024; one element more than either no longer fits the
    // full nodes below it.
    for (std::size_t n : kSizes) {
        const auto expected = names(n);
        PersistentVector<std::string> pushed;
        for (const auto& name : expected) pushed.push_back(name);
        const PersistentVector<std::string> built(expected);
        // Pointers, because a list of values would copy both vectors and test the copies instead.
        for (const auto* list : std::initializer_list<const PersistentVector<std::string>*>{&pushed, &built}) {
            ASSERT_EQ(list->size(), n);
            EXPECT_EQ(list->empty(), n == 0);
            EXPECT_EQ(list->toVector(), expected) << n;
            // With both ends given, `std::equal` also fails when the lengths differ, so iteration
            // may neither stop early nor run over.
            EXPECT_TRUE(std::equal(list->begin(), list->end(), expected.begin(), expected.end())) << n;
            if (n) {
                EXPECT_EQ(list->back(), expected.back());
            }
        }
        EXPECT_EQ(pushed, built) << n;  // the same shape whether pushed or built
        EXPECT_TRUE(pushed == expected);
    }
    EXPECT_THROW(PersistentVector<std::string>(names(3)).at(3), std::out_of_range);
}

TEST(PersistentVector, AChangedCopyLeavesTheOriginalAndSharesTheRest) {
    for (std::size_t n : {1u, 33u, 1025u, 20'000u}) {
        const PersistentVector<std::string> original(names(n));
        PersistentVector<std::string> copy = original;
        EXPECT_TRUE(copy.sharesElement(n - 1, original));
        // For n = 1 this is index 0, so both edits below hit the same element: "changed" first,
        // then "changed!". For n = 33 it is 16, and the edits stay apart.
        const std::size_t at = n / 2;
        copy.set(at, "changed");
        copy.update(0, [](std::string& s) { s += "!"; });
        EXPECT_EQ(original.toVector(), names(n)) << n;
        EXPECT_EQ(copy[at], at == 0 ? "changed!" : "changed");
        EXPECT_EQ(copy[0], at == 0 ? "changed!" : "item 0!");
        EXPECT_NE(copy, original);
        // Only the edited elements may lose their sharing. Neighbours in the same leaf must keep
        // theirs, even though the leaf itself was replaced.
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(copy.sharesElement(i, original), i != at && i != 0) << n << " at " << i;
        // Equality cannot rest on shared nodes alone: these elements are new and must be compared
        // by value.
        copy.set(at, original[at]);
        copy.set(0, original[0]);
        EXPECT_EQ(copy, original);  // equal again, though no longer the same elements
    }
}

TEST(PersistentVector, VisitsOnlyTheElementsTwoListsDoNotShare) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> changed;  // set in the copy
    };
    const std::vector<Case> cases = {
        {0, {}}, {1, {0}}, {33, {}}, {33, {0, 31, 32}}, {1025, {1024}}, {20'000, {7, 19'999}}, {32'769, {32'768, 5}},
    };
    for (const Case& c : cases) {
        const PersistentVector<std::string> original(names(c.size));
        PersistentVector<std::string> copy = original;
        for (std::size_t at : c.changed) copy.set(at, original[at]);  // equal, but not the same element
        std::vector<std::size_t> visited;
        copy.visitUnshared(original, [&](std::size_t i) { visited.push_back(i); });
        auto expected = c.changed;
        // The changed indices may be given in any order, as in {32'768, 5}, but the visit runs
        // upwards.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visited, expected) << c.size;
    }
    // Lists of other sizes: every index below the smaller size that is not shared.
    const PersistentVector<std::string> longer(names(40));
    PersistentVector<std::string> shorter = longer;
    // Leaves 39 elements, so index 39 exists only in the longer list and is not visited.
    shorter.erase(shorter.begin() + 39);  // rebuilt over the same elements
    shorter.set(3, "new");
    std::vector<std::size_t> visited;
    shorter.visitUnshared(longer, [&](std::size_t i) { visited.push_back(i); });
    EXPECT_EQ(visited, std::vector<std::size_t>{3});
}

TEST(PersistentVector, FilteredListsAndSlicesShareTheElementsTheyKeep) {
    for (std::size_t n : kSizes) {
        const PersistentVector<std::string> list(names(n));
        // Tests the character code of the last digit. '0' is 48, a multiple of 3, so names ending
        // in 0, 3, 6 or 9 stay: "item 13" does, "item 12" does not.
        const auto everyThird = list.filtered([](const std::string& name) { return name.back() % 3 == 0; });
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < n; ++i)
            if (list[i].back() % 3 == 0) kept.push_back(i);
        ASSERT_EQ(everyThird.size(), kept.size()) << n;
        for (std::size_t j = 0; j < kept.size(); ++j) EXPECT_EQ(&everyThird[j], &list[kept[j]]) << n;
        EXPECT_EQ(list.filtered([](const std::string&) { return true; }), list);

        // Slices in the middle, at the end, past the end and empty.
        for (const auto& [first, count] : std::vector<std::pair<std::size_t, std::size_t>>{
                 {n / 2, 1}, {n / 3, 40}, {n > 5 ? n - 5 : 0, 10}, {n + 1, 3}, {0, 0}}) {
            const auto part = list.slice(first, count);
            // Testing `first >= n` first keeps the unsigned `n - first` from wrapping round. For n
            // = 33, a slice of 40 from index 11 is cut to 22 elements.
            const std::size_t expected = first >= n ? 0 : std::min(count, n - first);
            ASSERT_EQ(part.size(), expected) << n << " " << first;
            for (std::size_t j = 0; j < expected; ++j) EXPECT_EQ(&part[j], &list[first + j]);
        }
    }
}

TEST(PersistentVector, InsertAndEraseKeepTheOtherElementsShared) {
    const PersistentVector<std::string> original(names(100));
    PersistentVector<std::string> edited = original;
    edited.erase(edited.begin());
    // The position counts in the list after the erase, which is why the plain vector below makes
    // its edits in the same order.
    edited.insert(edited.begin() + 50, "new");
    auto expected = names(100);
    expected.erase(expected.begin());
    expected.insert(expected.begin() + 50, "new");
    EXPECT_EQ(edited.toVector(), expected);
    EXPECT_EQ(&edited[0], &original[1]);  // the very element, not a copy
    edited.clear();
    EXPECT_TRUE(edited.empty());
    EXPECT_EQ(original.size(), 100u);
}

TEST(PersistentVector, CopiesAreReadOnOtherThreadsWhileTheOriginalChanges) {
    PersistentVector<int> list;
    for (int i = 0; i < 5000; ++i) list.push_back(i);
    const PersistentVector<int> snapshot = list;
    // Written only by the reader and read only after `join()`, so it needs no lock.
    long long sum = 0;
    std::thread reader([&] {
        // Twenty rounds make it likely that reading and changing overlap. The 0LL makes the sum a
        // long long.
        for (int round = 0; round < 20; ++round) sum += std::accumulate(snapshot.begin(), snapshot.end(), 0LL);
    });
    for (int i = 0; i < 5000; ++i) list.set(std::size_t(i), -i);
    reader.join();
    // The numbers 0 to 4,999 add up to 12,497,500, twenty times that is 249,950,000. A single
    // negated element seen through the snapshot would make it smaller.
    EXPECT_EQ(sum, 20LL * 4999 * 5000 / 2);
    EXPECT_EQ(list[4999], -4999);
}

}  // namespace
}  // namespace kelmo

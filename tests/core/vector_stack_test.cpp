/*
 * Exercises the memory manager that packs vectors into one work array: long random runs against
 * plain arrays, the system error of each kind of misuse, and the checks on indices and views.
 * Removals and changes of length are announced with Xorrem and Xorcha as a group, and Xorupd then
 * carries the group out and moves the vectors that remain. Lack of room is no error but clears
 * LSSPAC, which the caller must read and set again.
 */
#include "core/vector_stack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <type_traits>
#include <utility>

#include "core/vector_services.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

/// Drives the stack with random groups of operations and keeps plain arrays beside it. The work array is small enough
/// to refuse many of them, and the sanitizer guards its ends.
class Stack_Against_Arrays {
public:
    explicit Stack_Against_Arrays(unsigned seed) : random_(seed) {}

    void step() {
        // define() and resize() read LSSPAC afterwards to learn whether their own request was
        // refused, so a refusal from an earlier step must not linger here.
        XMI.LSSPAC = true;
        switch (pick(0, 5)) {
            case 0:
            case 1: define(); break;
            case 2: remove(); break;
            case 3: resize(+1); break;
            case 4: resize(-1); break;
            default: swap_or_copy();
        }
    }

    // Walks the stack from the bottom and requires the vectors to lie end to end, without gaps.
    // Bases count items, not words: with two items a word, a vector that starts at word 4 has base
    // 6.
    void check() {
        ASSERT_FALSE(XMI.failed()) << record_.log().text();
        ASSERT_EQ(XMI.Stack_Top, static_cast<int>(expected_.size()));
        int next_word = 1;
        for (int position = 1; position <= XMI.Stack_Top; ++position) {
            const Any_Vector& vector = XMI.vector(XMI.stack[position].Stack_Vector);
            const int items = Items_Per_Word(vector.type());
            ASSERT_EQ(vector.base(), (next_word - 1) * items);
            // Not an equality, because storage comes in whole words: three integers at two a word
            // occupy two words and leave half of one unused.
            ASSERT_GE(XMI.stack[position].words * items, vector.length());
            ASSERT_EQ(contents(vector), expected_.at(vector.number()));
            next_word += XMI.stack[position].words;
        }
        // Must follow the loop, which has just shown that expected_ equals the real contents; the
        // version test reads only expected_.
        expect_new_versions_for_new_elements();
        // The peak is taken from completed steps, so a refused request must not raise
        // Work_Max_Used.
        high_water_ = std::max(high_water_, next_word - 1);
        ASSERT_EQ(XMI.First_Free, next_word);
        ASSERT_EQ(XMI.Work_In_Use, next_word - 1);
        ASSERT_EQ(XMI.Work_Max_Used, high_water_);
        ASSERT_LE(high_water_, XMI.Work_Length);
    }

    int refused_definitions = 0;
    int refused_increases = 0;

private:
    int pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

    /// Kept values trust a vector whose version has not moved, so whatever the memory manager does to a vector's
    /// elements (a definition, a change of length, a copy into it, an exchange) raises its version. The writes of this
    /// test come only after such an operation.
    void expect_new_versions_for_new_elements() {
        // Built afresh at each check, so a removed vector is forgotten and a later definition
        // under its number is not compared with its former life. A version may rise without a
        // change of values, but not the reverse.
        std::map<int, std::pair<std::uint64_t, std::vector<int>>> seen;
        for (const auto& [number, values] : expected_) {
            const std::uint64_t version = XMI.vector(number).version();
            const auto last = seen_.find(number);
            if (last != seen_.end() && last->second.first == version) {
                ASSERT_EQ(values, last->second.second) << Vector_Name(number) << " changed, its version did not";
            }
            seen[number] = {version, values};
        }
        seen_ = std::move(seen);
    }

    static std::vector<int> contents(const Any_Vector& vector) {
        // Everything that is not integer is read as real, so the numbers 1 to 12 drawn by this
        // class must name real or integer vectors. The reals hold whole numbers up to 1,000,000,
        // which convert to int exactly.
        if (vector.type() == Item_Type::Integer) return elements_of(static_cast<const Integer_Vector&>(vector));
        std::vector<int> values;
        for (const double value : static_cast<const Real_Vector&>(vector).view()) values.push_back(int(value));
        return values;
    }

    /// Brings the plain array to `length`, and gives new elements the same fresh values on both sides.
    void set_length(int number, int length) {
        // Creates the entry if there is none, so that a vector of length 0 also counts in the
        // comparison with Stack_Top.
        std::vector<int>& values = expected_[number];
        const int old_length = static_cast<int>(values.size());
        values.resize(length);
        Any_Vector& vector = XMI.vector(number);
        // Writes only the new elements: from length 3 to 5 these are 4 and 5. The old ones stay
        // untouched, so check() can tell whether the manager preserved them.
        for (int k = old_length + 1; k <= length; ++k) {
            values[k - 1] = pick(1, 1'000'000);
            if (vector.type() == Item_Type::Real) static_cast<Real_Vector&>(vector)(k) = values[k - 1];
            if (vector.type() == Item_Type::Integer) static_cast<Integer_Vector&>(vector)(k) = values[k - 1];
        }
    }

    void define() {
        const int number = pick(1, 12);
        // Defining a vector twice is misuse and would end in system error 1307.
        if (expected_.contains(number)) return;
        // Few distinct lengths make equal ones common, and swap_or_copy() needs pairs of equal
        // length.
        const int length = 5 * pick(0, 4);
        Xordef(XMI, number, length);
        refused_definitions += !XMI.LSSPAC;
        // A refused definition still puts the vector on the stack, with length 0, so it gets an
        // empty array instead of none.
        set_length(number, XMI.LSSPAC ? length : 0);
    }

    void remove() {
        for (int count = pick(1, 3); count > 0; --count) {
            // erase() returns 0 for a number that is not defined or was already drawn in this
            // group. Passing either to Xorrem would be system error 1308.
            if (const int number = pick(1, 12); expected_.erase(number)) Xorrem(XMI, number);
        }
        // Closes the group. While a removal is pending, a definition ends in system error 1308.
        Xorupd(XMI);
    }

    // One group holds changes of one direction only, since mixing increases and decreases is
    // system error 1303. Each vector joins with a chance of one in three, and at most once.
    void resize(int direction) {
        std::map<int, int> lengths;
        for (const auto& [number, values] : expected_) {
            const int length = static_cast<int>(values.size());
            if (pick(0, 2) != 0) continue;
            // Holds the new length, while Xorcha takes the difference: a vector of length 5 that
            // is to shrink to 2 is passed -3.
            lengths[number] = direction > 0 ? length + pick(0, 7) : pick(0, length);
            Xorcha(XMI, number, lengths[number] - length);
        }
        Xorupd(XMI);
        refused_increases += !XMI.LSSPAC;
        // A refused group is refused as a whole: no vector in it changes length, so the plain
        // arrays stay as they are.
        if (!XMI.LSSPAC) return;
        for (const auto& [number, length] : lengths) set_length(number, length);
    }

    void swap_or_copy() {
        for (auto& [first, first_values] : expected_) {
            for (auto& [second, second_values] : expected_) {
                // Unequal types or lengths would be system errors 1310 and 1304. A vector also
                // meets itself here, so exchanging or copying it with itself must leave it
                // unchanged.
                if (Vector_Type(first) != Vector_Type(second) || first_values.size() != second_values.size()) continue;
                if (pick(0, 1) == 0) {
                    Xorswp(XMI, first, second);
                    std::swap(first_values, second_values);
                } else {
                    Xorcop(XMI, first, second);
                    second_values = first_values;
                }
            }
        }
    }

    Test_Record record_{50};
    // Refers into record_ and therefore has to be declared after it, as members are initialized in
    // the order of declaration.
    Xolner_Model_Information& XMI = record_.XMI;
    std::mt19937 random_;
    std::map<int, std::vector<int>> expected_;
    std::map<int, std::pair<std::uint64_t, std::vector<int>>> seen_;  // by vector, at the last check
    int high_water_ = 0;
};

TEST(VectorStack, AgreesWithPlainArraysUnderRandomOperations) {
    Stack_Against_Arrays stack(1);
    for (int step = 0; step < 10'000; ++step) {
        stack.step();
        // A fatal assertion in check() only returns from check(), so this wrapper is what ends the
        // test at the first bad step.
        ASSERT_NO_FATAL_FAILURE(stack.check()) << "step " << step;
    }
    // Shows that the run did reach both kinds of refusal; with a larger work array it could pass
    // without testing them.
    EXPECT_GT(stack.refused_definitions, 0);
    EXPECT_GT(stack.refused_increases, 0);
}

TEST(VectorStack, MisuseEndsInItsSystemError) {
    using Record = Xolner_Model_Information;
    // clang-format off
    const std::pair<int, std::function<void(Record&)>> cases[] = {
        {1306, [](Record& XMI) { Xordef(XMI, 180, 1); }},
        {1305, [](Record& XMI) { Xordef(XMI, XMI.UM, -1); }},
        {1307, [](Record& XMI) { Xordef(XMI, XMI.X1, 1); }},
        {1308, [](Record& XMI) { Xorrem(XMI, XMI.LW); Xordef(XMI, XMI.UM, 1); }},
        {1303, [](Record& XMI) { Xorcha(XMI, 0, 1); }},
        {1303, [](Record& XMI) { Xorcha(XMI, XMI.UM, 1); }},
        {1303, [](Record& XMI) { Xorcha(XMI, XMI.X1, -5); }},
        {1303, [](Record& XMI) { Xorcha(XMI, XMI.X1, 1); Xorcha(XMI, XMI.X1, 1); }},
        {1303, [](Record& XMI) { Xorcha(XMI, XMI.X1, 1); Xorcha(XMI, XMI.X2, -1); }},
        {1303, [](Record& XMI) { Xorcha(XMI, XMI.X1, -1); Xorcha(XMI, XMI.X2, 1); }},
        {1303, [](Record& XMI) { Xorrem(XMI, XMI.LW); Xorcha(XMI, XMI.X1, 0); }},
        {1308, [](Record& XMI) { Xorrem(XMI, -1); }},
        {1308, [](Record& XMI) { Xorrem(XMI, XMI.UM); }},
        {1308, [](Record& XMI) { Xorrem(XMI, XMI.X1); Xorrem(XMI, XMI.X1); }},
        {1308, [](Record& XMI) { Xorcha(XMI, XMI.X1, 1); Xorrem(XMI, XMI.X2); }},
        {1304, [](Record& XMI) { Xorcop(XMI, 1, 200); }},
        {1304, [](Record& XMI) { Xorcop(XMI, XMI.UM, XMI.X1); }},
        {1304, [](Record& XMI) { Xorcop(XMI, XMI.X1, XMI.LW); }},
        {1304, [](Record& XMI) { Xorcop(XMI, XMI.X2, XMI.X1); }},
        {1310, [](Record& XMI) { Xorswp(XMI, 0, 1); }},
        {1310, [](Record& XMI) { Xorswp(XMI, XMI.X1, XMI.UM); }},
        {1310, [](Record& XMI) { Xorswp(XMI, XMI.X1, XMI.LW); }},
        {1310, [](Record& XMI) { Xorswp(XMI, XMI.X1, XMI.X2); }},
    };
    // clang-format on
    for (const auto& [number, misuse] : cases) {
        Test_Record record;
        // X2 differs from X1 in length and LW differs from it in type alone, so a refused copy or
        // exchange has a single cause. UM stays undefined.
        Xordef(record.XMI, record.XMI.X1, 4);
        Xordef(record.XMI, record.XMI.X2, 5);
        Xordef(record.XMI, record.XMI.LW, 4);
        misuse(record.XMI);
        EXPECT_TRUE(record.has_system_error(number)) << number << '\n' << record.log().text();
        EXPECT_EQ(record.XMI.Termination_Code, 200);
    }
}

TEST(VectorStack, LengthsBeyondTheIntegersAreLackOfRoom) {
    Test_Record record;
    auto& XMI = record.XMI;
    // Cut to 32 bits, 2^32 would become 0 and seem to fit, so the length has to be tested before
    // it is narrowed.
    Xordef(XMI, XMI.LW, std::int64_t{1} << 32);
    EXPECT_FALSE(XMI.LSSPAC);

    XMI.LSSPAC = true;
    Xordef(XMI, XMI.IR, 5);
    // Here the sum 5 + 2^32 would be cut to 5 and look like no change at all.
    Xorcha(XMI, XMI.IR, std::int64_t{1} << 32);
    Xorupd(XMI);
    EXPECT_FALSE(XMI.LSSPAC);
    EXPECT_EQ(XMI.IR.length(), 5);
    EXPECT_FALSE(XMI.failed());
}

TEST(VectorStack, TemporariesGoEvenWhenTheyDidNotFitOrLieBelowOthers) {
    Test_Record record(10);
    auto& XMI = record.XMI;
    {
        Temporary_Vectors temporaries(XMI);
        temporaries.define(XMI.X1, 4);
        // Does not fit into a work array of 10, yet X2 is then on the stack with length 0 and has
        // to be removed as well.
        temporaries.define(XMI.X2, 40);
        // Lies above the temporaries, so their removal at the closing brace has to move UM down
        // with its values.
        record.define(XMI.UM, {1.0, 2.0});
    }
    EXPECT_FALSE(XMI.X1.defined() || XMI.X2.defined() || XMI.failed());
    EXPECT_EQ(XMI.Work_In_Use, 2);
    EXPECT_EQ(elements_of(XMI.UM), (std::vector{1.0, 2.0}));
}

TEST(VectorStack, ReleasingTheWorkingVectorsLeavesTheModel) {
    Test_Record record;
    auto& XMI = record.XMI;
    // Placed below XSOL, so releasing it forces XSOL to move from word 31 to word 1 and bring its
    // value along.
    Xordef(XMI, XMI.AMAT, 30);
    record.define(XMI.XSOL, {7.0});
    Xordef(XMI, XMI.CODE, 30);
    Xoreml(XMI);
    EXPECT_EQ(XMI.Work_In_Use, 1);
    EXPECT_EQ(XMI.XSOL(1), 7.0);
}

TEST(VectorStack, RoomLeftIsWhatAGroupCanTake) {
    Test_Record record(1000);
    // One real and two integers take two words, so 497 groups use 994 of the 1000.
    EXPECT_EQ(Xorlft(record.XMI, {.reals = 1, .integers = 2}), 497);
    // The second argument is needed once, whatever the number of groups: 2100 integers take 1050
    // words, more than there are, and the shortage shows as a negative result.
    EXPECT_LT(Xorlft(record.XMI, {.reals = 1}, {.integers = 2100}), 0);
}

// The vectors that kept values are computed from change only through write(), which raises their version, so a
// writer that does not raise it does not compile.
template <class Handle>
concept writable_by_index = requires(Handle& vector) {
    vector(1) = vector(1);
};
// Covers three ways to write: assignment through an index, conversion to a view of mutable
// elements, and the pointer from data(), whose target must be const.
template <class Handle>
concept read_only = !writable_by_index<Handle> && !std::is_convertible_v<Handle&, View<double>> &&
                    !std::is_convertible_v<Handle&, View<int>> &&
                    std::is_const_v<std::remove_pointer_t<decltype(std::declval<Handle&>().data())>>;
using Record = Xolner_Model_Information;
// The ordinary vectors must fail the concept, or it could hold for every type and the next
// assertion would prove nothing.
static_assert(!read_only<Real_Vector> && !read_only<Integer_Vector>);
static_assert(read_only<decltype(Record::JACE)> && read_only<decltype(Record::STCL)> &&
              read_only<decltype(Record::RNUM)> && read_only<decltype(Record::STLR)> &&
              read_only<decltype(Record::RCNU)>);

TEST(VectorStack, CheckedBuildStopsAtABadIndexOrAStaleView) {
    if (!checked_build) GTEST_SKIP() << "the release build tests no index";
    Test_Record record;
    auto& XMI = record.XMI;
    Xordef(XMI, XMI.X1, 2);
    Xordef(XMI, XMI.XSOL, 3);
    // The statement runs in a child process, so the record here is unharmed and the test can go on
    // with it.
    EXPECT_DEATH(XMI.XSOL(4) = 0.0, "index 4 is outside vector XSOL of length 3");

    const View<double> view = XMI.XSOL;
    // X1 lies below XSOL, so its removal shifts XSOL by two words while the view still refers to
    // the old place.
    Xorrem(XMI, XMI.X1);
    Xorupd(XMI);
    EXPECT_DEATH(view(1) = 0.0, "XSOL was used after the vector had moved");
}

// The watched vectors are written through write() and read by index: both are tested, and their new elements are
// poisoned, as those of every other vector.
TEST(VectorStack, CheckedBuildPoisonsNewElementsAndTestsTheWatchedOnes) {
    if (!checked_build) GTEST_SKIP() << "the release build neither poisons nor tests an index";
    Test_Record record;
    auto& XMI = record.XMI;
    // Defined first so that it lies below JACE, which its removal at the end then moves.
    Xordef(XMI, XMI.XSOL, 1);
    record.define(XMI.JACE, {1.0, 2.0});
    Xordef(XMI, XMI.STCL, 2);
    Xordef(XMI, XMI.LABL, 1);
    EXPECT_EQ(XMI.STCL(1), std::numeric_limits<int>::min());
    EXPECT_EQ(XMI.STCL(2), std::numeric_limits<int>::min());
    EXPECT_EQ(XMI.LABL(1), (Text_Item{'?', '?', '?', '?', '?', '?', '?', '?'}));

    // Lengthening from 2 to 4 must keep elements 1 and 2 and poison only 3 and 4, although STCL
    // and LABL above have to make way.
    Xorcha(XMI, XMI.JACE, 2);
    Xorupd(XMI);
    EXPECT_EQ(XMI.JACE(2), 2.0);
    EXPECT_TRUE(std::isnan(XMI.JACE(3)) && std::isnan(XMI.JACE(4)));

    EXPECT_DEATH((void)XMI.JACE(5), "index 5 is outside vector JACE of length 4");
    EXPECT_DEATH(XMI.STCL.write()(3) = 0, "index 3 is outside vector STCL of length 2");
    const View<double> written = XMI.JACE.write();
    Xorrem(XMI, XMI.XSOL);
    Xorupd(XMI);
    EXPECT_DEATH(written(1) = 0.0, "JACE was used after the vector had moved");
}

}  // namespace
}  // namespace xolner::test

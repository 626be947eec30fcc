// The memory manager. Every large array of a solve is a vector in one work array of 8-byte words.
//
// The vectors form a stack from word 1 upward, without gaps. A vector is defined on top. Removals and changes of length
// are first marked and then carried out together by Xorupd, which slides the vectors above them; a group of marks is of
// one kind (removals, increases or decreases), and must be closed by Xorupd before any other operation.
//
// Lack of room is not an error: it clears LSSPAC, which the caller tests once after a group of definitions or after the
// Xorupd of an increase. Misuse is a fatal system error. New elements hold whatever the work array held (in the checked
// build, NaN and INT_MIN).
#pragma once

#include <array>
#include <cstdint>

#include "record/solver_record.hpp"

namespace xolner {

/// Initialises the manager, once `work_array` and Work_Length are set. `keep` sets aside the vectors in which a solve
/// can leave its state, and `restart` takes over the stack that such a solve left.
void Xorini(Xolner_Model_Information& XMI, bool keep = false, bool restart = false);

/// Defines a vector on top of the stack. One that does not fit is defined with length 0, and must still be removed.
void Xordef(Xolner_Model_Information& XMI, int number, std::int64_t length);
/// Marks a change of `change` elements in the length of a vector. The elements that remain keep their values.
void Xorcha(Xolner_Model_Information& XMI, int number, std::int64_t change);
/// Marks a vector for removal. The top vector goes at once, so removing in reverse order of definition moves nothing.
void Xorrem(Xolner_Model_Information& XMI, int number, bool must_exist = true);
/// Carries out the marked changes. Increases that do not all fit are all dropped.
void Xorupd(Xolner_Model_Information& XMI);

inline void Xordef(Xolner_Model_Information& XMI, Any_Vector& vector, std::int64_t length) {
    Xordef(XMI, vector.number(), length);
}
inline void Xorcha(Xolner_Model_Information& XMI, Any_Vector& vector, std::int64_t change) {
    Xorcha(XMI, vector.number(), change);
}
inline void Xorrem(Xolner_Model_Information& XMI, Any_Vector& vector, bool must_exist = true) {
    Xorrem(XMI, vector.number(), must_exist);
}

/// Owns the vectors that it defines, and removes them in reverse order on every way out of its scope.
class Temporary_Vectors {
public:
    explicit Temporary_Vectors(Xolner_Model_Information& record) : XMI(record) {}
    Temporary_Vectors(const Temporary_Vectors&) = delete;
    Temporary_Vectors& operator=(const Temporary_Vectors&) = delete;
    ~Temporary_Vectors() { remove(); }

    /// Xordef: test LSSPAC afterwards.
    void define(Any_Vector& vector, std::int64_t length);
    /// Removes the vectors now; any that have gone already are passed over. The guard can then be used again.
    void remove();
    /// Gives the vectors up without removing them: they have become permanent.
    void keep() { count_ = 0; }

private:
    Xolner_Model_Information& XMI;
    std::array<std::uint8_t, vector_count> numbers_;
    int count_ = 0;
};

}  // namespace xolner

/*
 * Including each .def list under a locally defined macro turns its entries into pointer
 * assignments or switch cases. The constructor fills the table behind vector() this way, and the
 * accessors reach a scalar by its index at run time, so list and accessors cannot disagree.
 */
#include "record/solver_record.hpp"

namespace xolner {

// The table holds addresses of this record's own members, so it serves only this object; entry 0
// stays null.
Xolner_Model_Information::Xolner_Model_Information() {
#define XOLNER_VECTOR(number, name, kind) vectors_by_number_[number] = &name;
#include "record/vectors.def"
#undef XOLNER_VECTOR
}

// Frees the work array only when own_work_array holds it; an area supplied by the caller is left
// alone.
Xolner_Model_Information::~Xolner_Model_Information() = default;

// clang-format off
double Xolner_Model_Information::real_at(int index) const {
    switch (index) {
#define XOLNER_REAL(k, name) case k: return name;
#include "record/reals.def"
#undef XOLNER_REAL
        default: return 0.0;
    }
}

void Xolner_Model_Information::set_real_at(int index, double value) {
    switch (index) {
#define XOLNER_REAL(k, name) case k: name = value; break;
#include "record/reals.def"
#undef XOLNER_REAL
        default: break;
    }
}

int Xolner_Model_Information::integer_at(int index) const {
    switch (index) {
#define XOLNER_INTEGER(k, name) case k: return name;
#define XOLNER_CODE(k, name, Type) case k: return static_cast<int>(name);
#include "record/integers.def"
#undef XOLNER_INTEGER
#undef XOLNER_CODE
        default: return 0;
    }
}

void Xolner_Model_Information::set_integer_at(int index, int value) {
    switch (index) {
#define XOLNER_INTEGER(k, name) case k: name = value; break;
// The cast takes any integer, listed or not; is_known tells whether a State or Reason is a listed
// one.
#define XOLNER_CODE(k, name, Type) case k: name = static_cast<Type>(value); break;
#include "record/integers.def"
#undef XOLNER_INTEGER
#undef XOLNER_CODE
        default: break;
    }
}

bool Xolner_Model_Information::logical_at(int index) const {
    switch (index) {
#define XOLNER_LOGICAL(k, name) case k: return name;
#include "record/logicals.def"
#undef XOLNER_LOGICAL
        default: return false;
    }
}

void Xolner_Model_Information::set_logical_at(int index, bool value) {
    switch (index) {
#define XOLNER_LOGICAL(k, name) case k: name = value; break;
#include "record/logicals.def"
#undef XOLNER_LOGICAL
        default: break;
    }
}
// clang-format on

}  // namespace xolner

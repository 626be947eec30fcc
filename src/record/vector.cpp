/*
 * Both handlers name the vector and abort, so the element access that called them never goes
 * ahead.
 */
#include "record/vector.hpp"

#include <cstdio>
#include <cstdlib>

namespace xolner {

void stop_on_bad_index(const Any_Vector* vector, int index, int length) {
    // The precision %.4s bounds the read, because a string_view need not be terminated.
    std::fprintf(stderr, "xolner: index %d is outside vector %.4s of length %d\n", index,
                 vector ? vector->name().data() : "view", length);
    std::abort();
}

void stop_on_stale_view(const Any_Vector& vector) {
    std::fprintf(stderr, "xolner: a view of vector %.4s was used after the vector had moved\n", vector.name().data());
    std::abort();
}

}  // namespace xolner

// Traces of vectors, written to the document under the vector's name.
//
// A real vector of more than 10 elements that is mostly zero is shown as pairs of index and value, unless LSPRZE is
// set. A request for elements that the vector does not have is a fatal system error.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Derives the number of items on a line from Print_Width. The driver calls it before anything is printed.
void Xoplay(Xolner_Model_Information& XMI);

// The printers take a vector's number and, apart from it, the elements to show, which need not be that vector's own.
// They never read beyond the elements passed.

// Prints a whole vector of reals (rl), integers (jl) or texts (kl).
void Xopvrl(Xolner_Model_Information& XMI, int number, View<const double> elements);
void Xopvjl(Xolner_Model_Information& XMI, int number, View<const int> elements);
void Xopvkl(Xolner_Model_Information& XMI, int number, View<const Text_Item> elements);

// Prints elements 1 to `count` of a vector.
void Xopsrl(Xolner_Model_Information& XMI, int number, View<const double> elements, int count);
void Xopsjl(Xolner_Model_Information& XMI, int number, View<const int> elements, int count);
void Xopskl(Xolner_Model_Information& XMI, int number, View<const Text_Item> elements, int count);

// Prints elements `base` + 1 to `base` + `count` of a vector.
void Xopprl(Xolner_Model_Information& XMI, int number, View<const double> elements, int base, int count);
void Xoppjl(Xolner_Model_Information& XMI, int number, View<const int> elements, int base, int count);
void Xoppkl(Xolner_Model_Information& XMI, int number, View<const Text_Item> elements, int base, int count);

/// Prints `count` elements from `start` on, element k paired with `indices`(k).
void Xopvrip(Xolner_Model_Information& XMI, int number, View<const double> elements, View<const int> indices, int start,
             int count);

// Prints elements that the solve keeps outside the work array, whole, under the name of vector `number`, which is not
// defined: as the whole-vector printers print a vector's own.
void print_kept_elements(Xolner_Model_Information& XMI, int number, View<const double> elements);
void print_kept_elements(Xolner_Model_Information& XMI, int number, View<const int> elements);

// The usual case: a vector under its own name.

inline void Xopvrl(Xolner_Model_Information& XMI, const Readable_Vector<double>& vector) {
    Xopvrl(XMI, vector.number(), vector);
}
inline void Xopvjl(Xolner_Model_Information& XMI, const Readable_Vector<int>& vector) {
    Xopvjl(XMI, vector.number(), vector);
}
inline void Xopvkl(Xolner_Model_Information& XMI, const Readable_Vector<Text_Item>& vector) {
    Xopvkl(XMI, vector.number(), vector);
}
inline void Xopsrl(Xolner_Model_Information& XMI, const Readable_Vector<double>& vector, int count) {
    Xopsrl(XMI, vector.number(), vector, count);
}
inline void Xopsjl(Xolner_Model_Information& XMI, const Readable_Vector<int>& vector, int count) {
    Xopsjl(XMI, vector.number(), vector, count);
}
inline void Xopprl(Xolner_Model_Information& XMI, const Readable_Vector<double>& vector, int base, int count) {
    Xopprl(XMI, vector.number(), vector, base, count);
}
inline void Xoppjl(Xolner_Model_Information& XMI, const Readable_Vector<int>& vector, int base, int count) {
    Xoppjl(XMI, vector.number(), vector, base, count);
}
inline void Xopvrip(Xolner_Model_Information& XMI, const Readable_Vector<double>& vector, View<const int> indices,
                    int start, int count) {
    Xopvrip(XMI, vector.number(), vector, indices, start, count);
}

}  // namespace xolner

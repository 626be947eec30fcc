// Handles of the vectors that live in the work array.
//
// A vector moves whenever one below it on the stack grows, shrinks or goes. Its handle is a member of the solver record
// that only the memory manager updates, so `XMI.XSOL(j)` is always right. A View is a plain pointer and length: faster
// in an inner loop, and valid only until the next call that can move vectors.
//
// Elements count from 1. The checked build (XOLNER_CHECKED) tests every index and catches a View that has gone stale.
//
// Two kinds of handle own elements. A Vector may be written through freely. A Watched_Vector holds what kept values are
// computed from (the Jacobian and its layout): it offers its elements for reading only, and its one way to change them,
// `write()`, raises the vector's version, which a kept value compares with the version it was computed at. A writer
// that does not say so therefore does not compile. Both derive from Readable_Vector, which is what a routine that only
// reads a vector takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "record/vector_table.hpp"

namespace xolner {

#ifdef XOLNER_CHECKED
inline constexpr bool checked_build = true;
#else
inline constexpr bool checked_build = false;
#endif

/// An element of a Text_Vector: eight characters, padded with blanks and not terminated.
using Text_Item = std::array<char, 8>;

class Any_Vector;

// These stop a checked build with a line on standard error. `vector` is null for a View of other storage.
[[noreturn]] void stop_on_bad_index(const Any_Vector* vector, int index, int length);
[[noreturn]] void stop_on_stale_view(const Any_Vector& vector);

/// What the memory manager knows of a vector, whatever its type.
class Any_Vector {
public:
    static constexpr int undefined_base = -10'000'000;

    Any_Vector(const Any_Vector&) = delete;
    Any_Vector& operator=(const Any_Vector&) = delete;

    int number() const { return Vector_Number; }
    std::string_view name() const { return Vector_Name(Vector_Number); }
    Item_Type type() const { return type_; }
    bool defined() const { return Vector_Length >= 0; }
    /// The number of elements, or -1 while the vector is undefined.
    int length() const { return Vector_Length; }
    /// Element k is item base() + k of the work array, counted in items of the vector's type.
    int base() const { return Vector_Base; }
    /// The storage of the elements, or null while the vector is undefined.
    const std::byte* bytes() const { return static_cast<const std::byte*>(storage_); }
    /// The same storage, for code that writes any vector's elements whatever its kind (the memory manager, RESTART).
    /// Raises the version.
    std::byte* bytes_to_write() {
        ++version_;
        return static_cast<std::byte*>(storage_);
    }
    /// Goes up at every change of the elements through a write entry, and whenever the vector is defined, changes its
    /// length or is exchanged with another. It never goes down, so an equal version means unchanged elements.
    std::uint64_t version() const { return version_; }

protected:
    Any_Vector(int number, Item_Type type) : Vector_Number(number), type_(type) {}

    void* storage_ = nullptr;
    int Vector_Length = -1;
    std::uint64_t version_ = 0;

private:
    friend class Stack_Editor;

    int Vector_Base = undefined_base;
    int Vector_Number;
    Item_Type type_;
};

/// A stretch of elements that counts from 1. Never keep one across a call that can move vectors.
template <class T>
class View {
public:
    View() = default;
    View(T* data, int length, [[maybe_unused]] const Any_Vector* owner = nullptr) : data_(data), length_(length) {
#ifdef XOLNER_CHECKED
        owner_ = owner;
        owner_storage_ = owner ? owner->bytes() : nullptr;
#endif
    }

    /// A View of elements converts to a View of constant elements.
    template <class U>
    requires std::is_same_v<const U, T> View(const View<U>& other)
        : View(other.data(), other.length(), other.owner()) {}

    T& operator()(int k) const {
#ifdef XOLNER_CHECKED
        if (k < 1 || k > length_) stop_on_bad_index(owner_, k, length_);
        if (owner_ && owner_->bytes() != owner_storage_) stop_on_stale_view(*owner_);
#endif
        return data_[k - std::ptrdiff_t{1}];
    }

    int length() const {
        return length_;
    }
    T* data() const {
        return data_;
    }
    T* begin() const {
        return data_;
    }
    T* end() const {
        return data_ + length_;
    }

    /// The vector that holds the elements; known in the checked build only.
    const Any_Vector* owner() const {
#ifdef XOLNER_CHECKED
        return owner_;
#else
        return nullptr;
#endif
    }

private:
    T* data_ = nullptr;
    int length_ = 0;
#ifdef XOLNER_CHECKED
    const Any_Vector* owner_ = nullptr;
    const std::byte* owner_storage_ = nullptr;
#endif
};

/// The elements of a vector, for reading: what every kind of handle offers.
template <class T>
class Readable_Vector : public Any_Vector {
public:
    const T& operator()(int k) const {
#ifdef XOLNER_CHECKED
        if (k < 1 || k > Vector_Length) stop_on_bad_index(this, k, Vector_Length);
#endif
        return elements()[k - std::ptrdiff_t{1}];
    }

    /// The address of element 1.
    const T* data() const {
        return elements();
    }

    /// The elements from `first` on, with element `first` as number 1. An undefined vector gives an empty View.
    View<const T> view(int first = 1) const {
        return elements_from(first);
    }
    operator View<const T>() const {
        return view();
    }

protected:
    explicit Readable_Vector(int number) : Any_Vector(number, item_type) {}

    T* elements() const {
        return static_cast<T*>(storage_);
    }
    View<T> elements_from(int first) const {
        const int count = defined() ? Vector_Length : 0;
        if (checked_build && (first < 1 || first > count + 1)) stop_on_bad_index(this, first, Vector_Length);
        return {elements() + (first - 1), count - (first - 1), this};
    }

private:
    static constexpr Item_Type item_type = std::is_same_v<T, double> ? Item_Type::Real
                                           : std::is_same_v<T, int>  ? Item_Type::Integer
                                                                     : Item_Type::Text;
};

/// A vector that may be written through freely.
template <class T>
class Vector : public Readable_Vector<T> {
public:
    explicit Vector(int number) : Readable_Vector<T>(number) {}

    T& operator()(int k) const {
#ifdef XOLNER_CHECKED
        if (k < 1 || k > this->Vector_Length) stop_on_bad_index(this, k, this->Vector_Length);
#endif
        return this->elements()[k - std::ptrdiff_t{1}];
    }

    /// The address of element 1, to hand to a callback.
    T* data() const {
        return this->elements();
    }

    /// The elements from `first` on, with element `first` as number 1. An undefined vector gives an empty View.
    View<T> view(int first = 1) const {
        return this->elements_from(first);
    }
    operator View<T>() const {
        return view();
    }
    operator View<const T>() const {
        return view();
    }

    /// Sets elements 1 to `count`.
    void fill(T value, int count) const {
        const int length = this->Vector_Length;
        if (checked_build && count > 0 && count > length) stop_on_bad_index(this, count, length);
        T* const elements = data();
        for (int k = 0; k < count; ++k) elements[k] = value;
    }
    void fill(T value) const {
        fill(value, this->Vector_Length);
    }
};

/// A vector that kept values are computed from. It is read like any other; `write()` is the only way to change it.
template <class T>
class Watched_Vector : public Readable_Vector<T> {
public:
    explicit Watched_Vector(int number) : Readable_Vector<T>(number) {}

    /// Raises the version and hands out the elements from `first` on, with element `first` as number 1, to be changed.
    /// A kept value computed while the View is still being written through would be taken for current: write, then
    /// read.
    View<T> write(int first = 1) {
        ++this->version_;
        return this->elements_from(first);
    }
};

using Real_Vector = Vector<double>;
using Integer_Vector = Vector<int>;
using Text_Vector = Vector<Text_Item>;
using Watched_Real_Vector = Watched_Vector<double>;
using Watched_Integer_Vector = Watched_Vector<int>;

}  // namespace xolner

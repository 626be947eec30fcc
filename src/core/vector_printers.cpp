/*
 * Prints vectors of the work array in the document, as rows of elements or as pairs of index and
 * value. The public printers hand their name, type and error numbers to a shared template for a
 * whole vector, its first elements or a stretch after a base; the template tests the request and
 * passes it to print_range. Xopvrip makes its own tests and prints pairs only. A failed test
 * explains itself in the document, raises the printer's system error and prints no elements. All
 * take their items per line from XMI.print_layout, which Xoplay derives from Print_Width and must
 * derive again when that width changes.
 */
#include "core/vector_printers.hpp"

#include "core/stack_editor.hpp"

namespace xolner {
namespace {

// The characters that each part of a line takes.
constexpr int heading_width = 19;
// Both the format width in item_text and the divisor in Xoplay, as is integer_width. Changing the
// format elsewhere would make lines overrun the print width.
constexpr int real_width = 19;
constexpr int integer_width = 7;
// Two blanks and two quotes take 4 of these, which leaves 8 for the item.
constexpr int text_width = 12;
constexpr int name_width = 4;
// A blank, the index in 5, a colon and the value in 18 make 25, as Pair_Lines::add writes them.
constexpr int pair_width = 25;

/// A stretch of up to this many elements is never shown as pairs.
constexpr int longest_always_in_full = 10;

/// A printer's name and type, and the system error that it raises for each misuse.
struct Printer {
    std::string_view name;
    Item_Type type;
    // An error number left at 0 belongs to a test that the printer's path does not make. A
    // template that gains a test needs the number filled in by each printer that uses it.
    int bad_number = 0;
    int undefined = 0;
    int bad_base = 0;
    int bad_type = 0;
    int bad_length = 0;
};

// Each of these tests raises the printer's system error and returns false when it fails.

bool is_defined_vector(Xolner_Model_Information& XMI, const Printer& printer, int number) {
    // Comes first because the vector and its name are looked up by this number.
    if (!is_vector_number(number)) {
        refuse(XMI, printer.bad_number, " ** Systems Error **  Illegal vector number in ", printer.name, ": ",
               I(6, number));
        return false;
    }
    if (!XMI.vector(number).defined()) {
        refuse(XMI, printer.undefined, " ** Systems Error **  Undefined vector in ", printer.name, ": ",
               Vector_Name(number));
        return false;
    }
    return true;
}

// Compares the type that belongs to the vector's number, which must already be known to be valid.
// The view's element type was fixed by the printer and is not examined.
bool has_type(Xolner_Model_Information& XMI, const Printer& printer, int number) {
    if (Vector_Type(number) == printer.type) return true;
    refuse(XMI, printer.bad_type, " ** Systems Error **  Vector in ", printer.name, ": ", Vector_Name(number),
           printer.type == Item_Type::Real      ? " is not type Real."
           : printer.type == Item_Type::Integer ? " is not type Integer."
                                                : " is not type Character.");
    return false;
}

std::string illegal_length(const Printer& printer, int number) {
    return format_text(" ** Systems Error **  Illegal vector length in ", printer.name, " for vector ",
                       Vector_Name(number), ":");
}

/// Collects pairs of index and value into lines.
class Pair_Lines {
public:
    Pair_Lines(Xolner_Model_Information& record, std::string_view name) : XMI(record), name_(name) {}

    // The count rises before the comparison, so a layout of 0 pairs still gives one pair to a
    // line.
    void add(int index, double value) {
        pairs_ += format_text(" ", I(5, index), ":", E(18, 11, value));
        if (++count_ >= XMI.print_layout.pairs) end_line();
    }

    // Must be called after the last add, since nothing else writes out a partly filled line. With
    // no pairs waiting it prints nothing, so calling it after a full line leaves no empty one.
    void end_line() {
        if (count_ > 0) to_document(XMI, Spacing::line, name_, pairs_);
        pairs_.clear();
        count_ = 0;
    }

private:
    Xolner_Model_Information& XMI;
    std::string_view name_;
    std::string pairs_;
    int count_ = 0;
};

std::string item_text(double value) {
    return format_text(E(real_width, 11, value));
}
std::string item_text(int value) {
    return format_text(I(integer_width, value));
}
std::string item_text(const Text_Item& value) {
    return format_text("  '", value, "'");
}

int items_per_line(const Print_Layout& layout, Item_Type type) {
    if (type == Item_Type::Real) return layout.reals;
    return type == Item_Type::Integer ? layout.integers : layout.texts;
}

/// Prints the nonzeros among elements `first` to `last` if they are few, and tells whether they were.
bool print_if_sparse(Xolner_Model_Information& XMI, std::string_view name, View<const double> elements, int first,
                     int last) {
    const int count = last - first + 1;
    // LSPRZE turns the short form off altogether. False tells print_range to show every element.
    if (count <= longest_always_in_full || XMI.LSPRZE) return false;
    int nonzeros = 0;
    for (int k = first; k <= last; ++k) nonzeros += elements(k) != 0.0;
    // The half is rounded down: of 11 elements, 4 nonzeros are shown as pairs, but 5 lead to the
    // full form.
    if (nonzeros >= count / 2) return false;

    // With no nonzeros this line is the whole output, as the loop below then adds no pair.
    if (nonzeros == 0) to_document(XMI, Spacing::line, " ", name, " : Zero.");
    Pair_Lines lines(XMI, name);
    for (int k = first; k <= last; ++k) {
        if (elements(k) != 0.0) lines.add(k, elements(k));
    }
    lines.end_line();
    return true;
}

template <class T>
void print_range(Xolner_Model_Information& XMI, int number, View<const T> elements, int first, int last) {
    const std::string_view name = Vector_Name(number);
    // The view is passed apart from the number and may be shorter than the stored length that was
    // tested, so the stretch is also cut to what the view holds.
    last = std::min(last, elements.length());
    // Also where a count of zero or less ends up, since last is then below first.
    if (last < first) return to_document(XMI, Spacing::line, " ", name, " : Empty.");
    // print_if_sparse takes only reals, so the call must not be compiled for the other types.
    if constexpr (std::is_same_v<T, double>) {
        if (print_if_sparse(XMI, name, elements, first, last)) return;
    }
    // A narrow page can give 0 items, as a width of 30 does for reals: (30 - 19) / 19. Without the
    // 1 the loop below would not advance.
    const int per_line = std::max(1, items_per_line(XMI.print_layout, Vector_Type(number)));
    for (int from = first; from <= last; from += per_line) {
        // With 5 to a line, elements 1 to 12 are headed 1-5, 6-10 and 11-12.
        const int to = std::min(from + per_line - 1, last);
        std::string items;
        for (int k = from; k <= to; ++k) items += item_text(elements(k));
        to_document(XMI, Spacing::line, name, "(", I(5, from), "-", I(5, to), ") ", items);
    }
}

template <class T>
void print_whole(Xolner_Model_Information& XMI, const Printer& printer, int number, View<const T> elements) {
    // The type is looked up only once the number is known to be valid.
    if (!is_defined_vector(XMI, printer, number) || !has_type(XMI, printer, number)) return;
    print_range(XMI, number, elements, 1, XMI.vector(number).length());
}

template <class T>
void print_first(Xolner_Model_Information& XMI, const Printer& printer, int number, View<const T> elements, int count) {
    if (!is_vector_number(number)) {
        return refuse(XMI, printer.bad_number, " ** Systems Error **  Illegal vector number in ", printer.name, ":",
                      I(6, number));
    }
    const int length = XMI.vector(number).length();
    // Stack_Editor::undefine leaves a length of -1, so an undefined vector is refused here as one
    // of bad length. The second test catches it even when count is negative too, as -1 < -5 is
    // false. A defined vector with a negative count passes and is shown as empty.
    if (length < count || length < 0) {
        return refuse_in_two_lines(XMI, printer.bad_length, illegal_length(printer, number),
                                   format_text("Stored length=", I(6, length), " and print length=", I(6, count)));
    }
    if (has_type(XMI, printer, number)) print_range(XMI, number, elements, 1, count);
}

template <class T>
void print_from_base(Xolner_Model_Information& XMI, const Printer& printer, int number, View<const T> elements,
                     int base, int count) {
    if (!is_defined_vector(XMI, printer, number)) return;
    // The base counts the elements to skip, so 0 is allowed and starts at element 1.
    if (base < 0) {
        return refuse(XMI, printer.bad_base, " ** Systems Error **  Negative Base pointer in ", printer.name, ": ",
                      Vector_Name(number), " Ibase=", I(6, base));
    }
    if (!has_type(XMI, printer, number)) return;
    const int length = XMI.vector(number).length();
    // Summed in 64 bits, as base + count could overflow an int. Base 3 and count 4 mean elements 4
    // to 7 and need a length of at least 7.
    if (length < std::int64_t{base} + count) {
        const std::string heading =
            printer.type == Item_Type::Text
                ? format_text(" ** Systems Error **  Illegal vector length in  Xoppkl for vector", Vector_Name(number),
                              ":")
                : illegal_length(printer, number);
        return refuse_in_two_lines(
            XMI, printer.bad_length, heading,
            format_text("Stored length=", I(6, length), " Ibase=", I(6, base), " and print length=", I(6, count)));
    }
    // Past the length test, base + count is no more than length, so these sums fit an int.
    print_range(XMI, number, elements, base + 1, base + count);
}

}  // namespace

// The divisions drop the remainder. A width of 132 gives 113 / 19 = 5 reals, 113 / 7 = 16
// integers, 113 / 12 = 9 texts and 128 / 25 = 5 pairs. A small width may give 0 or less, which the
// printing loops treat as 1.
void Xoplay(Xolner_Model_Information& XMI) {
    XMI.print_layout = {.reals = (XMI.Print_Width - heading_width) / real_width,
                        .integers = (XMI.Print_Width - heading_width) / integer_width,
                        .texts = (XMI.Print_Width - heading_width) / text_width,
                        .pairs = (XMI.Print_Width - name_width) / pair_width};
}

// The number supplies the name, type and stored length, and the view supplies the elements, so
// both must stand for the same vector. This holds for the other printers that take a number and a
// view.
void Xopvrl(Xolner_Model_Information& XMI, int number, View<const double> elements) {
    constexpr Printer printer{
        .name = "Xopvrl", .type = Item_Type::Real, .bad_number = 1405, .undefined = 1406, .bad_type = 1407};
    print_whole(XMI, printer, number, elements);
}

void Xopvjl(Xolner_Model_Information& XMI, int number, View<const int> elements) {
    constexpr Printer printer{
        .name = "Xopvjl", .type = Item_Type::Integer, .bad_number = 1408, .undefined = 1409, .bad_type = 1410};
    print_whole(XMI, printer, number, elements);
}

void Xopvkl(Xolner_Model_Information& XMI, int number, View<const Text_Item> elements) {
    constexpr Printer printer{
        .name = "Xopvkl", .type = Item_Type::Text, .bad_number = 1411, .undefined = 1412, .bad_type = 1413};
    print_whole(XMI, printer, number, elements);
}

// Takes the length from the view and makes none of the tests, so the vector itself need not be
// defined. The number must still be valid and of the view's type, since it gives the name and the
// items per line.
void print_kept_elements(Xolner_Model_Information& XMI, int number, View<const double> elements) {
    print_range(XMI, number, elements, 1, elements.length());
}

void print_kept_elements(Xolner_Model_Information& XMI, int number, View<const int> elements) {
    print_range(XMI, number, elements, 1, elements.length());
}

void Xopsrl(Xolner_Model_Information& XMI, int number, View<const double> elements, int count) {
    constexpr Printer printer{
        .name = "Xopsrl", .type = Item_Type::Real, .bad_number = 1414, .bad_type = 1416, .bad_length = 1415};
    print_first(XMI, printer, number, elements, count);
}

// The number 1422 lies outside the run of its neighbours, so error numbers cannot be derived by
// counting on from one printer to the next.
void Xopsjl(Xolner_Model_Information& XMI, int number, View<const int> elements, int count) {
    constexpr Printer printer{
        .name = "Xopsjl", .type = Item_Type::Integer, .bad_number = 1422, .bad_type = 1418, .bad_length = 1417};
    print_first(XMI, printer, number, elements, count);
}

void Xopskl(Xolner_Model_Information& XMI, int number, View<const Text_Item> elements, int count) {
    constexpr Printer printer{
        .name = "Xopskl", .type = Item_Type::Text, .bad_number = 1419, .bad_type = 1421, .bad_length = 1420};
    print_first(XMI, printer, number, elements, count);
}

void Xopprl(Xolner_Model_Information& XMI, int number, View<const double> elements, int base, int count) {
    constexpr Printer printer{.name = "Xopprl",
                              .type = Item_Type::Real,
                              .bad_number = 1423,
                              .undefined = 1424,
                              .bad_base = 1425,
                              .bad_type = 1426,
                              .bad_length = 1427};
    print_from_base(XMI, printer, number, elements, base, count);
}

void Xoppjl(Xolner_Model_Information& XMI, int number, View<const int> elements, int base, int count) {
    constexpr Printer printer{.name = "Xoppjl",
                              .type = Item_Type::Integer,
                              .bad_number = 1428,
                              .undefined = 1429,
                              .bad_base = 1430,
                              .bad_type = 1431,
                              .bad_length = 1432};
    print_from_base(XMI, printer, number, elements, base, count);
}

void Xoppkl(Xolner_Model_Information& XMI, int number, View<const Text_Item> elements, int base, int count) {
    constexpr Printer printer{.name = "Xoppkl",
                              .type = Item_Type::Text,
                              .bad_number = 1433,
                              .undefined = 1434,
                              .bad_base = 1435,
                              .bad_type = 1436,
                              .bad_length = 1437};
    print_from_base(XMI, printer, number, elements, base, count);
}

// Prints elements(k) beside indices(k), not beside k, so the two views must run in parallel. Zeros
// are printed as well. Unlike the base of the printers above, start is itself the first position:
// start 4 and count 3 print positions 4 to 6.
void Xopvrip(Xolner_Model_Information& XMI, int number, View<const double> elements, View<const int> indices, int start,
             int count) {
    constexpr Printer printer{.name = "Xopvrip",
                              .type = Item_Type::Real,
                              .bad_number = 1438,
                              .undefined = 1439,
                              .bad_base = 1442,
                              .bad_type = 1440,
                              .bad_length = 1443};
    // Kept apart because Printer has no field for this test, which the other printers do not make.
    constexpr int negative_count = 1441;

    if (!is_defined_vector(XMI, printer, number)) return;
    const std::string_view name = Vector_Name(number);
    if (count < 0) {
        return refuse(XMI, negative_count, " ** Systems Error **  Negative length of Vector ", name, " in Xopvrip ",
                      I(10, count));
    }
    if (start < 1) {
        return refuse(XMI, printer.bad_base, " ** Systems Error **  Start of Vector ", name,
                      " in Xopvrip is not positive:", I(10, start));
    }
    if (!has_type(XMI, printer, number)) return;
    const int length = XMI.vector(number).length();
    // In 64 bits for the same reason as in print_from_base. A count of 0 may start one past the
    // end: length 10, start 11 gives 10 < 10, which passes.
    if (length < std::int64_t{start} + count - 1) {
        return refuse_in_two_lines(
            XMI, printer.bad_length,
            format_text(" ** Systems Error **  Vector in Xopvrip: ", name, " with print length", I(6, count)),
            format_text("when Start=", I(6, start), " and vector Length=", I(6, length)));
    }

    // Without this line a count of 0 would leave no trace, since the loop and end_line would both
    // print nothing.
    if (count == 0) return to_document(XMI, Spacing::line, " ", name, " : Length zero.");
    // Either view may be shorter than the stored length, so the shorter one sets the end.
    const int last = std::min({start + count - 1, elements.length(), indices.length()});
    Pair_Lines lines(XMI, name);
    for (int k = start; k <= last; ++k) lines.add(indices(k), elements(k));
    lines.end_line();
}

}  // namespace xolner

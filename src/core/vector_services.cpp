#include "core/vector_services.hpp"

#include <cstring>
#include <utility>

#include "core/stack_editor.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int bad_copy = 1304;
constexpr int bad_swap = 1310;
constexpr int bad_type = 1325;

bool may_copy(Xolner_Model_Information& XMI, int from_number, int to_number) {
    if (!is_vector_number(from_number)) {
        refuse(XMI, bad_copy, " ** Systems Error **  Xorcop: Illegal From vector number =", I(8, from_number));
        return false;
    }
    if (!is_vector_number(to_number)) {
        refuse(XMI, bad_copy, " ** Systems Error **  Xorcop: Illegal To vector number =", I(8, to_number));
        return false;
    }
    const Any_Vector& from = XMI.vector(from_number);
    const Any_Vector& to = XMI.vector(to_number);
    if (!from.defined()) {
        to_document(XMI, Spacing::blank_around, " ** Systems Error **  Xorcop: The From vector = ", from.name(),
                    " is not defined.");
    } else if (!to.defined()) {
        to_document(XMI, Spacing::blank_around, " ** Systems Error **  Xorcop: The To vector = ", to.name(),
                    " is not defined.");
    } else if (from.type() != to.type()) {
        to_document(XMI, Spacing::blank_before, " ** Systems Error **  Xorcop: The vectors do not have the same type.");
        to_document(XMI, Spacing::blank_after, X(detail_indent), "From=", from.name(), " and To=", to.name());
    } else if (from.length() != to.length()) {
        to_document(XMI, Spacing::blank_before,
                    " ** Systems Error **  Xorcop: The vectors do not have the same length.");
        to_document(XMI, Spacing::line, X(detail_indent), "From  =", from.name(), " has length", I(7, from.length()));
        to_document(XMI, Spacing::blank_after, X(detail_indent), "and To=", to.name(), " has length",
                    I(7, to.length()));
    } else {
        return true;
    }
    Xosyse(XMI, bad_copy);
    return false;
}

bool may_swap(Xolner_Model_Information& XMI, int first, int second) {
    if (!is_vector_number(first)) {
        refuse(XMI, bad_swap, " ** Systems Error **  The FROM vector in Xorswp is out of range =", I(6, first));
    } else if (const Any_Vector& from = XMI.vector(first); !from.defined()) {
        refuse(XMI, bad_swap, " ** Systems Error **  The FROM vector ", from.name(),
               " in Xorswp has not been defined.");
    } else if (!is_vector_number(second)) {
        refuse(XMI, bad_swap, " ** Systems Error **  The TO vector in Xorswp is out of range =", I(6, second));
    } else if (const Any_Vector& to = XMI.vector(second); !to.defined()) {
        refuse(XMI, bad_swap, " ** Systems Error **  The TO vector ", to.name(), " in Xorswp has not been defined.");
    } else if (from.type() != to.type()) {
        refuse_in_two_lines(XMI, bad_swap,
                            format_text(" ** Systems Error **  The type of vector ", from.name(), " is different from"),
                            format_text("the type of vector ", to.name(), " in Xorswp."));
    } else if (from.length() != to.length()) {
        refuse_in_two_lines(
            XMI, bad_swap,
            format_text(" ** Systems Error **  The length of vector ", from.name(), " is different from"),
            format_text("the length of vector ", to.name(), " in Xorswp."));
    } else {
        return true;
    }
    return false;
}

double words_of(const Type_Counts& counts) {
    return static_cast<double>(counts.reals) / Items_Per_Word(Item_Type::Real) +
           static_cast<double>(counts.integers) / Items_Per_Word(Item_Type::Integer) +
           static_cast<double>(counts.texts) / Items_Per_Word(Item_Type::Text);
}

const char* type_name(Item_Type type) {
    return type == Item_Type::Real ? "LNG.REAL" : type == Item_Type::Integer ? "INTEGER " : "CHARACTR";
}

}  // namespace

void Xorcop(Xolner_Model_Information& XMI, int from, int to) {
    if (!may_copy(XMI, from, to)) return;
    const Any_Vector& source = XMI.vector(from);
    if (source.length() == 0) return;
    const auto words = static_cast<std::size_t>(words_for(source, source.length()));
    std::memmove(XMI.vector(to).bytes_to_write(), source.bytes(), words * word_size);
}

void Xorswp(Xolner_Model_Information& XMI, int first, int second) {
    if (!may_swap(XMI, first, second)) return;
    const int first_place = first_word(XMI.vector(first));
    Stack_Editor::take_over(XMI, XMI.vector(first), first_word(XMI.vector(second)));
    Stack_Editor::take_over(XMI, XMI.vector(second), first_place);
    std::swap(XMI.Stack_Position[first], XMI.Stack_Position[second]);
    XMI.stack[XMI.Stack_Position[first]].Stack_Vector = first;
    XMI.stack[XMI.Stack_Position[second]].Stack_Vector = second;
}

int Xorlft(Xolner_Model_Information& XMI, Type_Counts vectors, Type_Counts set_aside) {
    constexpr double spare_words = 3.0;
    const int available = to_integer(free_words(XMI) - (words_of(set_aside) + spare_words));
    const int length = to_integer(available / words_of(vectors) - 1.0);
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, "Xorlft called with Num_real=", I(2, vectors.reals),
                    " Num_int=", I(2, vectors.integers), " and Num_char=", I(2, vectors.texts));
        to_document(XMI, Spacing::line, "Available memory =", I(9, available), " and Numele=", I(9, length));
    }
    return length;
}

void print_contents(Xolner_Model_Information& XMI, const Any_Vector& vector) {
    switch (vector.type()) {
        case Item_Type::Real: return Xopvrl(XMI, static_cast<const Readable_Vector<double>&>(vector));
        case Item_Type::Integer: return Xopvjl(XMI, static_cast<const Readable_Vector<int>&>(vector));
        case Item_Type::Text: return Xopvkl(XMI, static_cast<const Readable_Vector<Text_Item>&>(vector));
    }
    refuse(XMI, bad_type, " ** Systems Error **  Illegal vector type for vector", vector.name());
}

void Xordmp(Xolner_Model_Information& XMI, Dump what) {
    to_document(XMI, Spacing::blank_before, "Memory content - base:", I(8, XMI.Work_Base),
                " free:", I(8, XMI.First_Free), " length:", I(8, XMI.Work_Length));
    to_document(XMI, Spacing::blank_around, "NAME  FIRST WORD  LENGTH IN WORDS  BASE INDEX  LENGTH IN ELEMENTS  TYPE");
    for (int position = 1; position <= XMI.Stack_Top; ++position) {
        const Any_Vector& vector = XMI.vector(XMI.stack[position].Stack_Vector);
        to_document(XMI, Spacing::line, vector.name(), I(11, first_word(vector)),
                    I(15, words_for(vector, vector.length())), I(13, vector.base()), I(16, vector.length()), X(8),
                    type_name(vector.type()));
    }
    if (what == Dump::table) return;

    to_document(XMI, Spacing::blank_around, "CONTENT OF THE VECTORS:");
    for (int position = 1; position <= XMI.Stack_Top; ++position) {
        print_contents(XMI, XMI.vector(XMI.stack[position].Stack_Vector));
    }
}

void Xoreml(Xolner_Model_Information& XMI) {
    Any_Vector* const working_vectors[] = {
        &XMI.LCL,  &XMI.LRL,  &XMI.SLCL, &XMI.SLRW, &XMI.OCBC, &XMI.LNEQ, &XMI.NLEQ, &XMI.LSTR, &XMI.LMAT, &XMI.LPIV,
        &XMI.LCOL, &XMI.LROW, &XMI.R2CP, &XMI.C2RP, &XMI.BMAT, &XMI.AMAT, &XMI.IR,   &XMI.IC,   &XMI.RHES, &XMI.DBND,
        &XMI.DCOL, &XMI.FZSL, &XMI.HEAP, &XMI.HLPZ, &XMI.HLP1, &XMI.CLMX, &XMI.NWK2, &XMI.NWKZ, &XMI.NWK1, &XMI.LSOR,
        &XMI.CLEN, &XMI.CSTR, &XMI.RLEN, &XMI.RSTR, &XMI.CBTO, &XMI.COTN, &XMI.CNTO, &XMI.ROTN, &XMI.RNTO, &XMI.UM,
        &XMI.X2,   &XMI.X1,   &XMI.DSTK, &XMI.CSCL, &XMI.RWSZ, &XMI.OMAX, &XMI.OMIN, &XMI.GRSL, &XMI.GRES, &XMI.RWCL,
        &XMI.RGLD, &XMI.DIR,  &XMI.RGRA, &XMI.UIN,  &XMI.RGIN, &XMI.RGFR, &XMI.ANRM, &XMI.CFNV, &XMI.CFNB, &XMI.IFSL,
        &XMI.LNLR, &XMI.STLR, &XMI.RJAC, &XMI.RCNU, &XMI.LJNR, &XMI.XUNS, &XMI.VARI, &XMI.FUNC, &XMI.COLS, &XMI.UBND,
        &XMI.LBND, &XMI.HSVL, &XMI.PLOG, &XMI.PINT, &XMI.PRL,  &XMI.PCHR, &XMI.CODE};
    for (Any_Vector* vector : working_vectors) Xorrem(XMI, *vector, /*must_exist=*/false);
    Xorupd(XMI);
}

}  // namespace xolner

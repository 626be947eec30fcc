#include "basis/inversion.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "basis/factor_sizing.hpp"
#include "basis/pivot_tolerance.hpp"
#include "basis/reinversion.hpp"
#include "basis/triangular_pivots.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "lu/bump_factorization.hpp"
#include "lu/index_ranges.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "record/index_range.hpp"

namespace xolner {
namespace {

constexpr int element_missing_in_row = 153;  // system error

/// Dropping tiny elements makes sparser factors, but a reinversion needs the whole pattern. So they are kept when
/// nearly every refactorization is of an unchanged basis (RVSAMB), and the Jacobian has few zeros.
bool should_drop_tiny_elements(Xolner_Model_Information& XMI) {
    constexpr double mostly_same_basis = 0.9;
    if (XMI.LSFCSQ) return true;
    if (XMI.LSFCZE) return false;
    if (XMI.RVSAMB <= mostly_same_basis) return true;

    const int elements = structural_element_count(XMI);
    const auto zeros = std::count(XMI.JACE.data(), XMI.JACE.data() + elements, 0.0);
    const double share_of_zeros = static_cast<double>(zeros) / std::max(1, elements);
    if (share_of_zeros + mostly_same_basis >= XMI.RVSAMB) return true;
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Turning Squize off.");
        to_document(XMI, Spacing::line, "Rvsamb=", XMI.RVSAMB, " and ratio of zeros=", share_of_zeros);
    }
    return false;
}

/// Copies U by columns to the end of IR and BMAT. The rows of a column come by falling pivot step, so the diagonal is
/// first; the reinversion relies on that order.
void copy_u_by_columns(Xolner_Model_Information& XMI) {
    const int m = XMI.LJNROW;
    XMI.CLEN.fill(0, m);
    for (int row = 1; row <= m; ++row) {
        for (const int position : lu::row_entries(XMI, row)) ++XMI.CLEN(XMI.IC(position));
    }

    XMI.LKCOLF = XMI.BMAT.length() + 1;
    for (int column = m; column >= 1; --column) {
        XMI.LKCOLF -= XMI.CLEN(column);
        XMI.CSTR(column) = XMI.LKCOLF;
    }
    XMI.IR.fill(0, XMI.LKCOLF - 1);
    XMI.IC.fill(0, XMI.LKLUF - 1);

    for (int step = m; step >= 1; --step) {
        const int row = XMI.RNTO(step);
        for (const int position : lu::row_entries(XMI, row)) {
            const int copy = XMI.CSTR(XMI.IC(position))++;
            XMI.IR(copy) = row;
            XMI.BMAT(copy) = XMI.AMAT(position);
        }
    }
    for (int column = 1; column <= m; ++column) XMI.CSTR(column) -= XMI.CLEN(column);
}

/// Deletes an off-diagonal element from the row copy of U. Returns false when it is not there.
bool delete_from_u_row(Xolner_Model_Information& XMI, int row, int column) {
    const auto [diagonal, last] = lu::row_entries(XMI, row);
    for (int position = diagonal + 1; position <= last; ++position) {
        if (XMI.IC(position) != column) continue;
        XMI.IC(position) = XMI.IC(last);
        XMI.AMAT(position) = XMI.AMAT(last);
        XMI.IC(last) = 0;
        --XMI.RLEN(row);
        return true;
    }
    return false;
}

/// The columns listed in HLPZ have become slacks, so only their diagonals stay in U.
void strip_singular_columns(Xolner_Model_Information& XMI) {
    if (XMI.LOINVL > 2) {
        to_document(XMI, Spacing::line, " The", I(6, XMI.LKNSNG), " singular columns were:");
        Xopsjl(XMI, XMI.HLPZ, XMI.LKNSNG);
    }
    for (int entry = 1; entry <= XMI.LKNSNG; ++entry) {
        const int column = std::exchange(XMI.HLPZ(entry), 0);
        const auto [diagonal, last] = lu::column_entries(XMI, column);
        for (int position = diagonal + 1; position <= last; ++position) {
            const int row = std::exchange(XMI.IR(position), 0);
            if (!delete_from_u_row(XMI, row, column)) return Xosyse(XMI, element_missing_in_row);
        }
        XMI.LKRFIL -= XMI.CLEN(column) - 1;
        XMI.CLEN(column) = 1;
    }
    if (XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, " Fill reduced to", I(8, XMI.LKRFIL), " after removal of", I(5, XMI.LKNSNG),
                    " singular columns.");
    }
}

/// Completes U, which the factorization leaves by rows only.
void Xoucol(Xolner_Model_Information& XMI) {
    copy_u_by_columns(XMI);
    if (XMI.LKNSNG > 0) strip_singular_columns(XMI);
}

/// During an inversion CBTO goes by basis column. This puts it in pivot order, by way of RWCL.
void order_basis_by_steps(Xolner_Model_Information& XMI) {
    const Index_Range steps{XMI.LKPPTR + 1, XMI.LJNROW};
    for (const int step : steps) XMI.RWCL(XMI.RNTO(step)) = XMI.CBTO(XMI.CNTO(step));
    for (const int step : steps) XMI.CBTO(step) = XMI.RWCL(XMI.RNTO(step));
}

void advise_on_post_triangular_part(Xolner_Model_Information& XMI) {
    if (XMI.LSSQRS && XMI.LKITER == 1 && XMI.LSPOST && XMI.LKPOST < XMI.LJNROW / 100) {
        Xonmsg(XMI, Message::hint_posttriangular_inefficient, Delivery::document_flushed);
    }
}

class Inversion {
public:
    explicit Inversion(Xolner_Model_Information& record)
        : XMI(record), sizing_(record), bump_vectors_(record), basis_was_new_(record.LSNEWB) {}

    void run();

private:
    enum class Outcome {
        ordered,    // every row has its basic variable
        try_again,  // with another basis or a larger pivot tolerance
        abandoned,
    };

    Outcome attempt();
    bool define_bump_vectors();
    Outcome answer_singular_triangle();
    bool factorize_bump();
    Outcome finish_bump();
    void keep_room_for_m_lists();
    void give_up();
    void note_basis_changes();
    void record_factor_sizes();

    void trace(const char* text);
    void trace_bump(const Triangular_Result& triangular);
    void trace_factors();

    Xolner_Model_Information& XMI;
    Factor_Sizing sizing_;
    Temporary_Vectors bump_vectors_;
    const bool basis_was_new_;
};

/// The attempts come to an end: each repetition has either brought a slack into the basis for good, or doubled RTPIIR.
void Inversion::run() {
    Outcome outcome = attempt();
    while (outcome == Outcome::try_again && !XMI.failed()) outcome = attempt();
    if (outcome != Outcome::ordered) return;
    order_basis_by_steps(XMI);
    advise_on_post_triangular_part(XMI);
}

Inversion::Outcome Inversion::attempt() {
    if (!sizing_.prepare_attempt() || !define_bump_vectors()) return Outcome::abandoned;
    const Triangular_Result triangular = take_triangular_pivots(XMI);
    if (!triangular.complete) return Outcome::abandoned;
    if (XMI.LKNSNG > 0) return answer_singular_triangle();

    XMI.LKBMPE = 0;
    for (int step = XMI.LKFIXR + 1; step <= XMI.LJNROW; ++step) XMI.LKBMPE += XMI.RLEN(XMI.RNTO(step));
    if (XMI.LOINVL > 1) trace_bump(triangular);
    const bool factorized = factorize_bump();
    bump_vectors_.remove();
    if (factorized && !XMI.LSNODU) return finish_bump();
    XMI.HLPZ.fill(0, XMI.LKNSNG);
    return Outcome::abandoned;
}

bool Inversion::define_bump_vectors() {
    if (XMI.MMAT.defined()) return true;  // kept from an attempt that ended before its bump
    const int m = XMI.LJNROW;
    const int bump_order = largest_bump_order(XMI);
    const auto define = [this](std::int64_t length, auto&... vectors) { (bump_vectors_.define(vectors, length), ...); };
    define(bump_order, XMI.CLOL, XMI.CLIN, XMI.LISC, XMI.RLOL, XMI.RLIN, XMI.LISR);
    define(m, XMI.CPNX, XMI.CPPR, XMI.RPNX, XMI.RPPR, XMI.HLP3, XMI.CLMN, XMI.NXTC, XMI.PRVC);
    define(bump_order, XMI.STCC);
    define(m, XMI.MACT, XMI.MLOW, XMI.CLOK, XMI.NXTR, XMI.PRVR);
    define(bump_order, XMI.STCR);
    define(m, XMI.MROW, XMI.MREX);
    define(XMI.LKMARK, XMI.STMC);
    define(2 * std::int64_t{bump_order} + XMI.LKMARK, XMI.MMAT);
    return XMI.LSSPAC && !XMI.failed();
}

Inversion::Outcome Inversion::answer_singular_triangle() {
    if (XMI.LSONDI) {
        trace("Singular triangular column - give up.");
        give_up();
        return Outcome::abandoned;
    }
    XMI.LSNEWB = XMI.LSANIN = true;
    return Outcome::try_again;
}

/// Runs Xoinv3, with more memory whenever it asks. Returns false when there is none, or the solve has failed.
bool Inversion::factorize_bump() {
    for (bool restart = false;; restart = true) {
        Xoinv3(XMI, restart);
        if (XMI.failed()) return false;
        XMI.LKMARO = XMI.LKMARK;
        if (XMI.LSSPAC) return true;
        if (!sizing_.extend_for_bump()) return false;
        XMI.LSMSPC = XMI.LSLSPC = false;
    }
}

Inversion::Outcome Inversion::finish_bump() {
    keep_room_for_m_lists();
    if (XMI.LSONDI && XMI.LKNSNG > 0) {
        XMI.HLPZ.fill(0, XMI.LKNSNG);
        if (XMI.LOINVL > 1) trace("Singular in Xoinv3 - give up.");
        give_up();
        return Outcome::ordered;
    }

    note_basis_changes();
    if (const bool interrupted_by_growth = XMI.LKINDX <= XMI.LJNROW; interrupted_by_growth) {
        // There are no factors to go on with, so the tolerance is raised even while LSUPSC holds it.
        XMI.HLPZ.fill(0, XMI.LKNSNG);
        raise_tolerance_for_growth(XMI);
        return Outcome::try_again;
    }

    Xoucol(XMI);
    if (XMI.failed()) return Outcome::abandoned;
    if (XMI.LKNSNG > 0) trace("Inversion failure in Xoinv2");
    record_factor_sizes();
    if (XMI.LOINVL > 0) trace_factors();
    const bool factors_too_poor = !XMI.LSUPSC && adapt_pivot_tolerance(XMI);
    return factors_too_poor ? Outcome::try_again : Outcome::ordered;
}

/// The next inversion gets lists for Markowitz counts a quarter above the largest of this one.
void Inversion::keep_room_for_m_lists() {
    const int wanted = to_integer(1.25 * XMI.LKMMAX);
    if (wanted <= XMI.LKMARK) return;
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Increasing LKMARK from", XMI.LKMARK, " to", wanted);
    XMI.LKMARK = wanted;
}

/// The flags keep the line search from solving with the incomplete factors, and the driver from updating them.
void Inversion::give_up() {
    XMI.LSNEWB = XMI.LSNOUP = true;
}

/// The column norms and the record of degenerate steps belong to the old basis.
void Inversion::note_basis_changes() {
    if (XMI.LKNSNG > 0) XMI.LSNEWB = XMI.LSANIN = true;
    if (!XMI.LSNEWB || basis_was_new_) return;
    XMI.LSDEGI = false;
    XMI.LKDEGI = 0;
    trace("Lsnewb=.true. in Xoinv2 so we reset Lsdegi to .false. and Lkdegi to 0");
}

void Inversion::record_factor_sizes() {
    XMI.LKLSTR = 0;
    XMI.LKROWF = XMI.LKLUF;
    XMI.LKUFIL = XMI.LKUFIN = XMI.AMAT.length() - XMI.LKLUF + 1;
    XMI.LKLFIN = XMI.LKLFIL;
}

void Inversion::trace(const char* text) {
    if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, text);
}

void Inversion::trace_bump(const Triangular_Result& triangular) {
    const auto count = [this](const char* label, int value) { to_document(XMI, Spacing::line, label, I(8, value)); };
    const int order = XMI.LJNROW - XMI.LKFIXR;
    count(" Number of Structurals in Bump     ", order);
    count(" Total number of columns in Basis  ", XMI.LJNROW);
    count(" Initial Number of nonzeros        ", sizing_.basis_elements());
    count(" Number of zeros removed           ", triangular.dropped_elements);
    count(" Number of elements in   pretr.    ", XMI.LKLFCN);
    count(" Number of elements excl pretr.    ", triangular.column_file_length);
    count(" Number of elements in L=LKVFPR    ", XMI.LKVFPR);
    count(" Number of elements in U=          ", XMI.AMAT.length() - XMI.LKLUIN + 1);
    to_document(XMI, Spacing::line, " Number of elements in the Bump    ", I(8, XMI.LKBMPE), " = ",
                F(7, 2, order > 0 ? static_cast<double>(XMI.LKBMPE) / order : 0.0), " Per column.");
}

void Inversion::trace_factors() {
    to_document(XMI, Spacing::line, "Number of columns  in L=", I(8, XMI.LKLORG), " =",
                F(5, 1, 100.0 * XMI.LKLORG / XMI.LJNROW), "%");
    to_document(XMI, Spacing::line, "Number of elements in L=", I(8, XMI.LKLFIL));
    to_document(XMI, Spacing::line, "Number of elements in U=", I(8, XMI.LKUFIL));
    to_document(XMI, Spacing::line, "Largest U-factor =", E(18, 8, XMI.RTUMAX));
    to_document(XMI, Spacing::line, "Smallest pivot   =", E(18, 8, XMI.RTPIVI));
}

}  // namespace

void Xoinv2(Xolner_Model_Information& XMI) {
    discard_reinversion_lists(XMI);
    XMI.LSDROP = should_drop_tiny_elements(XMI);
    const Stopwatch stopwatch(XMI, XMI.LOINVL > 0);
    XMI.LKMARK = std::max(XMI.LKMARK, 2 * XMI.LJNROW);
    if (!XMI.LSSPAC) return;

    Inversion(XMI).run();
    if (!XMI.failed()) stopwatch.report("Time in Xoinv2:");
}

}  // namespace xolner

/*
 * Replaces one column of the basis in the LU factors and confines the damage to U to a bump, the
 * steps first_ to last_. Xoupin defines scratch vectors, runs one Lu_Updater, and clears NWKZ and
 * HLPZ if that fails. Lu_Updater::update exchanges the old column for the spike in both the column
 * copy and the row copy of U. It then accepts a spike that ends on its own diagonal, or permutes
 * singletons out of the bump and hands the rest to the Hess_ methods. The order of the stages
 * matters, because HLPZ, HLP1 and HLP4 are reused with a different index from one to the next.
 */
#include "basis/lu_update.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/basis_solves.hpp"
#include "basis/lu_updater.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int leaving_not_basic = 71;
// The next three codes report that the row copy and the column copy of U disagree, or that a
// diagonal is not where ROTN says it is.
constexpr int old_entry_missing = 72;
constexpr int diagonal_missing_from_row = 73;
constexpr int diagonal_missing_from_column = 84;
constexpr int work_vectors_not_clear = 100;

void trace_time(Xolner_Model_Information& XMI, double& mark) {
    if (XMI.LOUPDT <= 0) return;
    const double now = Xoclel(XMI);
    trace_update(XMI, 1, "Time Spend:", F(12, 3, now - mark), " Seconds");
    mark = now;
}

void trace_failure(Xolner_Model_Information& XMI, Lu_Updater::Failure failure) {
    using Failure = Lu_Updater::Failure;
    // A system error leaves the failure at none and has printed its own message, so nothing is
    // added here.
    if (failure == Failure::none || (XMI.LOUPDT <= 0 && XMI.LOINVL <= 0)) return;
    to_document(XMI, Spacing::line,
                failure == Failure::memory   ? "Failure in Xoupin. Insufficient memory."
                : failure == Failure::growth ? "Failure in Xoupin. U-factor too large."
                                             : "Failure in Xoupin. Pivot too small.");
}

void trace_growth(Xolner_Model_Information& XMI) {
    if (XMI.LOUPDT <= 0) return;
    // Compares the present size of both factors with LKUFIN + LKLFIN: 1100 + 100 elements against
    // 900 + 100 give a ratio of 1.2, printed as 20.0.
    const double ratio =
        (static_cast<double>(XMI.LKUFIL) + XMI.LKLFIL) / (static_cast<double>(XMI.LKUFIN) + XMI.LKLFIN);
    trace_update(XMI, 1, "End of Xoupin. LKLFIL=", I(7, XMI.LKLFIL), " and LKUFIL=", I(7, XMI.LKUFIL),
                 "  and % Growth=", F(5, 1, static_cast<float>((ratio - 1.0) * 100.0)));
}

bool update_with_temporaries(Xolner_Model_Information& XMI, int entering, int leaving, double& time_mark) {
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.HLP3, XMI.LJNROW);
    temporaries.define(XMI.HLP4, XMI.LJNROW);
    if (XMI.failed()) return false;
    if (!XMI.LSSPAC) {
        trace_update(XMI, 1, "Insufficient memory to allocate working memory in Xoupin.");
        trace_failure(XMI, Lu_Updater::Failure::memory);
        return false;
    }
    Lu_Updater updater(XMI, time_mark);
    const bool updated = updater.update(entering, leaving);
    trace_failure(XMI, updater.failure());
    return updated;
}

}  // namespace

bool Xoupin(Xolner_Model_Information& XMI, int entering, int leaving) {
    double time_mark = XMI.LOUPDT > 0 ? Xoclel(XMI) : 0.0;
    const bool updated = update_with_temporaries(XMI, entering, leaving, time_mark);
    if (!updated) {
        // A failure can come while the spike is still spread over NWKZ and its marks over HLPZ.
        // The next update expects both to be zero, so they are wiped in full here; a successful
        // update clears just the elements it touched.
        XMI.NWKZ.fill(0.0, XMI.LJNROW);
        XMI.HLPZ.fill(0, XMI.LJNROW);
    }
    trace_growth(XMI);
    trace_time(XMI, time_mark);
    return updated;
}

// Pivmin is the geometric mean of RTPIVA and RTPIVI, but at least RTPIVA: 1e-10 and 1e-2 give
// 1e-6, while 1e-10 and 1e-12 would give 1e-11 and are held at 1e-10.
Lu_Updater::Lu_Updater(Xolner_Model_Information& record, double& time_mark)
    : XMI(record),
      rows_(U_File::by_rows(record)),
      columns_(U_File::by_columns(record)),
      Pivmin(std::max(std::sqrt(record.RTPIVA * record.RTPIVI), record.RTPIVA)),
      Uumax(std::max(2.0 * record.RTUMAX, record.RTUMXF)),
      time_mark_(time_mark) {}

bool Lu_Updater::update(int entering, int leaving) {
    if (!find_leaving_step(leaving)) return false;
    // The basis lists name the entering variable from here on, before the factors are known to be
    // usable; a later failure does not put the leaving one back.
    XMI.RWCL(leaving_row_) = XMI.CBTO(first_) = entering;
    trace_update(XMI, 1, "Entering Xoupin. Irowcr=", leaving_row_, " and icolcr=", spike_column_,
                 " LKLFIL=", XMI.LKLFIL);
    trace_update(XMI, 1, "Pivmin=", Pivmin, " Uumax=", Uumax);
    trace_time(XMI, time_mark_);

    if (!remove_old_column()) return false;
    if (XMI.LKDUMM > 0 && !work_vectors_are_clear()) return false;
    const int count = form_spike(entering);
    double growth = 0.0;
    if (!store_spike_in_column(count) || !store_spike_in_rows(growth)) return false;
    trace_update(XMI, 1, "Spike from", first_, " to", last_, " with", count, " nonzeros.");
    trace_time(XMI, time_mark_);

    // The ratios in growth are already divided by the pivots of their rows, hence the pivot of 1.
    if (!growth_is_tolerable("Position 1: Umax=", growth, 1.0)) return false;
    // No spike entry lies on or below the diagonal. An empty spike ends here too, since last_ is
    // then still 0.
    if (last_ < first_) return fail(Failure::pivot);  // the new basis is structurally singular
    return last_ == first_ ? take_spike_as_it_is() : restore_triangular_form();
}

bool Lu_Updater::fail(Failure failure) {
    failure_ = failure;
    return false;
}

bool Lu_Updater::growth_is_tolerable(const char* label, double largest, double pivot) {
    if (!(largest > pivot * Uumax)) return true;
    trace_update(XMI, 1, label, E(16, 8, largest), " and Pivot=", E(16, 8, pivot));
    return fail(Failure::growth);
}

// Replacing the column

bool Lu_Updater::find_leaving_step(int leaving) {
    const int step = find_pivot_step(XMI, leaving);
    if (step == 0) {
        Xosyse(XMI, leaving_not_basic, Severity::warning);
        return false;
    }
    first_ = XMI.LJINCR = step;
    leaving_row_ = XMI.RNTO(step);
    spike_column_ = XMI.CNTO(step);
    return true;
}

/// Frees the column's slots but keeps its length, which is the room that the spike has there.
bool Lu_Updater::remove_old_column() {
    const int start = columns_.start(spike_column_);
    const int end = columns_.end(spike_column_);
    // The whole column leaves the count of U at once; store_spike_in_column adds the length of the
    // spike later.
    XMI.LKUFIL -= end - start;
    for (int t = start; t < end; ++t) {
        // Index 0 marks a slot as vacant. The same entry must also go from the row copy, where
        // failing to find it means that the two copies no longer match.
        const int row = std::exchange(columns_.index(t), 0);
        if (rows_.remove(row, spike_column_)) continue;
        to_document(XMI, Spacing::line, "Jstr=", rows_.start(row), " Jend=", rows_.end(row) - 1);
        to_document(XMI, Spacing::line, "Istr=", start, " Iend=", end - 1, " I=", t, " Irow=", row);
        Xoppjl(XMI, XMI.IC, rows_.start(row) - 1, rows_.length(row));
        Xosyse(XMI, old_entry_missing, Severity::warning);
        return false;
    }
    return true;
}

bool Lu_Updater::work_vectors_are_clear() {
    bool clear = true;
    for (int i = 1; i <= XMI.LJNROW; ++i) {
        if (XMI.NWKZ(i) == 0.0 && XMI.HLPZ(i) == 0) continue;
        to_document(XMI, Spacing::line, "1: Nwkz(", i, ") =", XMI.NWKZ(i), " Hlpz=", XMI.HLPZ(i));
        clear = false;
    }
    if (!clear) Xosyse(XMI, work_vectors_not_clear);
    return clear;
}

/// Leaves the spike in NWKZ, with its rows listed in HLP1 and marked in HLPZ, and returns their number.
int Lu_Updater::form_spike(int entering) {
    int count = 0;
    for (const int t : column_elements(XMI, entering)) {
        if (!(std::abs(XMI.JACE(t)) > XMI.RTMINA)) continue;
        const int row = XMI.RNUM(t);
        XMI.HLP1(++count) = row;
        XMI.NWKZ(row) = XMI.JACE(t);
        XMI.HLPZ(row) = 1;
    }
    // The transformation by L can create entries in further rows, so the count may grow.
    count = Xospup(XMI, XMI.NWKZ, XMI.HLP1, XMI.HLPZ, count);
    if (XMI.LOUPDT > 1) {
        trace_update(XMI, 2, "The structure of the updated spike in compressed form:");
        Xopsjl(XMI, XMI.HLP1, count);
    }
    return count;
}

bool Lu_Updater::store_spike_in_column(int count) {
    // The old length is the room available at the column's present start. It is set to 0 because
    // the loop below uses the length as its fill position: a spike of 4 fits in a column of 5, one
    // of 6 has to move to the front.
    const bool in_place = count <= std::exchange(columns_.length(spike_column_), 0);
    // Entries are stored downwards from front, so front must exceed count: with 6 entries and
    // front at 7 the last one lands in slot 1.
    if (!in_place && columns_.front <= count) {
        Xompuc(XMI);
        if (columns_.front <= count) {
            trace_update(XMI, 1, "Insufficient memory after Compressing columns.");
            return fail(Failure::memory);
        }
    }

    int& length = columns_.length(spike_column_);
    for (int k = 1; k <= count; ++k) {
        const int row = XMI.HLP1(k);
        XMI.HLPZ(row) = 0;
        // An entry that cancelled to a negligible size is dropped, so the stored length can be
        // below count. Its NWKZ element is zeroed here, as store_spike_in_rows visits and clears
        // the stored ones alone.
        if (std::abs(XMI.NWKZ(row)) > XMI.RTMINA) {
            columns_.put(in_place ? columns_.end(spike_column_) : --columns_.front, row, XMI.NWKZ(row));
            ++length;
        } else {
            XMI.NWKZ(row) = 0.0;
        }
    }
    if (!in_place) columns_.start(spike_column_) = columns_.front;
    XMI.LKUFIL += length;
    return true;
}

/// Also finds the last step of the bump, and the largest ratio of a new entry to the pivot of its row.
bool Lu_Updater::store_spike_in_rows(double& growth) {
    for (int t = columns_.start(spike_column_); t < columns_.end(spike_column_); ++t) {
        const int row = columns_.index(t);
        const double value = std::exchange(XMI.NWKZ(row), 0.0);
        last_ = std::max(last_, XMI.ROTN(row));
        // The leaving row has lost its diagonal, so there is no pivot to divide by;
        // take_spike_as_it_is measures that row once its new diagonal is in place.
        if (row != leaving_row_ && XMI.ROTN(row) > XMI.LKPPTR) {
            growth = std::max(growth, std::abs(value / rows_.diagonal(row)));
        }

        // A row can grow only into a vacant slot right behind it. Otherwise it moves to the front
        // with room for one more, after packing if space is short.
        if (!rows_.is_free(rows_.end(row))) {
            const int needed = rows_.length(row) + 1;
            if (rows_.front <= needed) Pack_Row_Structure(XMI);
            if (rows_.front <= needed) {
                trace_update(XMI, 1, "Insufficient memory to move row up front.");
                return fail(Failure::memory);
            }
            rows_.move_to_front(row, 0, 1);
        }
        rows_.put(rows_.end(row), spike_column_, value);
        ++rows_.length(row);
    }
    return true;
}

/// The spike ends on the diagonal, so U is still triangular.
bool Lu_Updater::take_spike_as_it_is() {
    const auto report_missing = [this](const char* where, const U_File& file, int line, int error) {
        to_document(XMI, Spacing::line, "Diagonal element in column", spike_column_, " and row", leaving_row_, where);
        to_document(XMI, Spacing::line, "Istr=", file.start(line), " and Iend=", file.end(line) - 1);
        Xosyse(XMI, error);
        return false;
    };
    // The diagonal has to be the first element of its line in both copies: diagonal() and the
    // loops that skip one element rely on it.
    if (!columns_.make_first(spike_column_, leaving_row_)) {
        return report_missing(" not found in column copy.", columns_, spike_column_, diagonal_missing_from_column);
    }
    if (!rows_.make_first(leaving_row_, spike_column_)) {
        return report_missing(" not found in row copy.", rows_, leaving_row_, diagonal_missing_from_row);
    }

    const double pivot = rows_.diagonal(leaving_row_);
    if (std::abs(pivot) <= Pivmin) {
        trace_update(XMI, 1, "Diagonal spike singular.");
        trace_update(XMI, 1, "Singular column", spike_column_, " in row", leaving_row_);
        trace_update(XMI, 1, "Pivot=", pivot);
        return fail(Failure::pivot);
    }
    // The limit scales with the pivot: were Uumax 1000, a pivot of 0.01 would allow elements up to
    // 10 in its row.
    if (!growth_is_tolerable("Position 4: Umax=", rows_.largest_off_diagonal(leaving_row_), std::abs(pivot))) {
        return false;
    }
    trace_update(XMI, 1, "Spike ends on the Diagonal");
    return true;
}

// The bump

bool Lu_Updater::restore_triangular_form() {
    Bump_Col_Singletons();
    trace_time(XMI, time_mark_);
    Bump_Row_Singletons();
    trace_time(XMI, time_mark_);

    // From here on rows and columns move apart. Each variable stays with its column.
    const int first = first_;
    const int last = last_;
    // HLP4 now changes from an index by place to one by column. The variables have to be saved
    // before the shift, which moves CNTO but not CBTO.
    for (int step = first; step <= last; ++step) XMI.HLP4(XMI.CNTO(step)) = XMI.CBTO(step);
    // Columns a, b, c, d with the spike a become b, c, d, a. Each old diagonal then lies just
    // below the new one, which is the Hessenberg form.
    for (int step = first; step < last; ++step) XMI.CNTO(step) = XMI.CNTO(step + 1);
    XMI.CNTO(last) = spike_column_;

    if (!Hess_Col_Singletons()) return false;
    trace_time(XMI, time_mark_);
    // Rows and columns share HLPZ, so all row marks must go before the first column mark is set;
    // one loop could erase a mark whose number is both.
    for (int step = first_; step <= last_; ++step) XMI.HLPZ(XMI.RNTO(step)) = 0;
    for (int step = first_; step <= last_; ++step) XMI.HLPZ(XMI.CNTO(step)) = 1;
    if (!Hess_Row_Singletons()) return false;
    trace_time(XMI, time_mark_);
    trace_update(XMI, 1, "Number of rows/columns in bump =", last_ - first_ + 1);
    if (first_ <= last_ && !Hess_Elimination()) return false;
    trace_time(XMI, time_mark_);

    // Runs over the saved range, because the Hess_ methods may have narrowed first_ and last_.
    // Until this loop, CBTO, RWCL and the inverse maps do not match the new pairs.
    for (int step = first; step <= last; ++step) {
        const Pivot pivot{XMI.RNTO(step), XMI.CNTO(step), XMI.HLP4(XMI.CNTO(step))};
        place(pivot, step);
        XMI.RWCL(pivot.row) = pivot.variable;
    }
    return true;
}

Lu_Updater::Pivot Lu_Updater::pivot_at(int step) const {
    return {XMI.RNTO(step), XMI.CNTO(step), XMI.CBTO(step)};
}

// Keeps ROTN and COTN inverse to RNTO and CNTO. RWCL needs no change while a row and its variable
// move together.
void Lu_Updater::place(const Pivot& pivot, int step) {
    XMI.RNTO(step) = pivot.row;
    XMI.CNTO(step) = pivot.column;
    XMI.CBTO(step) = pivot.variable;
    XMI.ROTN(pivot.row) = XMI.COTN(pivot.column) = step;
}

void Lu_Updater::set_aside(int place, const Pivot& pivot) {
    XMI.HLP3(place) = pivot.row;
    XMI.HLP1(place) = pivot.column;
    XMI.HLP4(place) = pivot.variable;
}

Lu_Updater::Pivot Lu_Updater::taken_back(int place) const {
    return {XMI.HLP3(place), XMI.HLP1(place), XMI.HLP4(place)};
}

/// Moves every step whose column has no entry in the earlier rows that stay to the front of the bump. HLPZ marks the
/// steps whose columns have one.
void Lu_Updater::Bump_Col_Singletons() {
    int staying = 0;
    int displaced = 0;  // those of them that came before a singleton
    int front = first_;
    for (int step = first_; step <= last_; ++step) {
        const Pivot pivot = pivot_at(step);
        const bool is_spike = step == first_;
        // Say the bump is 3 to 6 and the spike's row meets just the column of step 5. Step 4 is
        // unmarked and goes to 3, first_ becomes 4, and the spike, the one step displaced, goes to
        // 4.
        if (!is_spike && XMI.HLPZ(step) == 0) {
            place(pivot, front++);
            displaced = staying;
            continue;
        }
        XMI.HLPZ(step) = 0;
        set_aside(++staying, pivot);
        const int diagonals = is_spike ? 0 : 1;  // the leaving row has lost its own
        for (int t = rows_.start(pivot.row) + diagonals, end = rows_.end(pivot.row); t < end; ++t) {
            // Columns beyond the bump share the mark at last_ + 1, so HLPZ needs an element there
            // even when the bump reaches the last step.
            XMI.HLPZ(std::min(XMI.COTN(rows_.index(t)), last_ + 1)) = 1;
        }
    }
    XMI.HLPZ(first_) = XMI.HLPZ(last_ + 1) = 0;
    trace_update(XMI, 1, "The number of singular columns =", front - first_);

    first_ = front;
    // Steps that stay and follow the last singleton already stand where they belong.
    for (int k = 1; k <= displaced; ++k) place(taken_back(k), front + k - 1);
}

/// Moves every step whose row has no entry in the spike or in the later columns that stay to the end of the bump.
void Lu_Updater::Bump_Row_Singletons() {
    const auto mark_rows = [this](int from, int end) {
        // Rows above the bump are all charged to first_, a step that the loop below does not test
        // and whose mark is cleared at the end.
        for (int t = from; t < end; ++t) XMI.HLPZ(std::max(XMI.ROTN(columns_.index(t)), first_)) = 1;
    };
    mark_rows(columns_.start(spike_column_), columns_.end(spike_column_));

    int staying = 0;
    int displaced = 0;
    int back = last_;
    for (int step = last_; step > first_; --step) {
        const Pivot pivot = pivot_at(step);
        // The mirror image of the column pass: in a bump 4 to 7 where 7 and 5 stay, step 6 moves
        // to 7, last_ becomes 6, and the old step 7 is put back at 6.
        if (XMI.HLPZ(step) == 0) {
            place(pivot, back--);
            displaced = staying;
            continue;
        }
        XMI.HLPZ(step) = 0;
        set_aside(++staying, pivot);
        mark_rows(columns_.start(pivot.column) + 1, columns_.end(pivot.column));
    }
    XMI.HLPZ(first_) = 0;
    trace_update(XMI, 1, "The number of singular rows    =", last_ - back);

    last_ = back;
    for (int k = 1; k <= displaced; ++k) place(taken_back(k), back - k + 1);
}

}  // namespace xolner

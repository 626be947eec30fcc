/*
 * Keeps a matrix U in two copies, by rows and by columns, and rewrites it one row at a time. Both
 * copies are handled through the same line-based view, which works directly on the record's
 * starts, lengths and fronts. A row is loaded into dense work vectors, changed by subtracting
 * multiples of other rows, and stored back with its new diagonal first; the column copy is then
 * brought into step entry by entry. Cancelled entries leave both copies at once, while fill-ins
 * are only marked until the store. Lines that outgrow their place move to the front, and
 * compression reclaims the holes.
 */
#include "basis/update_storage.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "core/vector_printers.hpp"
#include "messages/error_reports.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int missing_from_row = 87;
constexpr int missing_from_column = 89;
constexpr int stored_entry_missing = 92;
constexpr int stored_pivot_missing = 93;
constexpr int fill_miscounted = 99;

/// Prints `count` entries, which `entry` gives as pairs of column and value, from 0.
template <class Entry>
void print_row(Xolner_Model_Information& XMI, const char* title, int row, int count, Entry entry) {
    to_document(XMI, Spacing::line, title, I(6, row), " of U as (column,value) pairs. Len=", I(4, count));
    for (int first = 0; first < count; first += 3) {
        std::string pairs;
        for (int k = first; k < std::min(first + 3, count); ++k) {
            const auto [column, value] = entry(k);
            pairs += format_text("(", I(6, column), ",", E(15, 8, value), ")");
        }
        to_document(XMI, Spacing::line, pairs);
    }
}

}  // namespace

U_File U_File::by_rows(Xolner_Model_Information& XMI) {
    return {XMI.RSTR, XMI.RLEN, XMI.IC, XMI.AMAT, XMI.LKROWF, XMI.AMAT.length(), XMI.LJNROW};
}

U_File U_File::by_columns(Xolner_Model_Information& XMI) {
    return {XMI.CSTR, XMI.CLEN, XMI.IR, XMI.BMAT, XMI.LKCOLF, XMI.AMAT.length(), XMI.LJNROW};
}

int U_File::find(int line, int wanted) const {
    // Lines can be long, so the scan tests a block of entries at a time without a branch, which the compiler turns
    // into vector compares, and looks for the entry itself only in the block that holds it.
    constexpr int block = 32;
    int t = start(line);
    const int stop = end(line);
    // An empty line may start at top + 1 after a compression, so it must return before any slot is
    // read.
    if (t >= stop) return 0;
    if (checked_build) static_cast<void>(index(t) + index(stop - 1));  // the checked build tests both ends
    const int* const entries = index.data() + (t - std::ptrdiff_t{1});
    int k = 0;
    // With 70 entries and the match at k = 40, the block from 0 has no hit and the block from 32
    // has one, so the loop below starts at 32 and returns t + 40.
    for (; stop - t - k >= block; k += block) {
        int seen = 0;
        for (int l = 0; l < block; ++l) seen += entries[k + l] == wanted ? 1 : 0;
        if (seen != 0) break;
    }
    for (; t + k < stop; ++k) {
        if (entries[k] == wanted) return t + k;
    }
    return 0;
}

double U_File::largest_off_diagonal(int line) const {
    double largest = 0.0;
    for (int t = start(line) + 1, stop = end(line); t < stop; ++t) largest = std::max(largest, std::abs(value(t)));
    return largest;
}

void U_File::put(int position, int entry_index, double entry_value) const {
    index(position) = entry_index;
    value(position) = entry_value;
}

bool U_File::make_first(int line, int wanted) const {
    const int position = find(line, wanted);
    if (position == 0) return false;
    std::swap(index(position), index(start(line)));
    std::swap(value(position), value(start(line)));
    return true;
}

bool U_File::remove(int line, int wanted) const {
    // In an empty line, end(line) - 1 would be a slot of some other line.
    if (length(line) == 0) return false;
    const int last = end(line) - 1;
    if (index(last) != wanted) {
        const int position = find(line, wanted);
        if (position == 0) return false;
        // The last entry fills the hole, so the order changes. If the first entry is removed,
        // another one stands in the diagonal's place until the line is given a new first entry.
        put(position, index(last), value(last));
    }
    index(last) = 0;
    --length(line);
    return true;
}

void U_File::clear(int line) const {
    for (int t = start(line), stop = end(line); t < stop; ++t) index(t) = 0;
    length(line) = 0;
}

void U_File::move_to_front(int line, int slots_before, int slots_after) const {
    const int from = start(line);
    // With the front at 50 and three entries, one slot after gives 46 to 48 with 49 spare, and one
    // slot before gives 47 to 49 with 46 spare. The caller must fill the spare slot at once, since
    // its index is not set here.
    const int to = front - slots_after - length(line);
    for (int k = 0; k < length(line); ++k) {
        put(to + k, index(from + k), value(from + k));
        index(from + k) = 0;
    }
    start(line) = to;
    front = to - slots_before;
}

int U_File::compress() const {
    // Each line's first slot is marked with the line's number, so that one sweep finds the new starts. An empty line
    // has no slot of its own: its start may point into another line, so it is given no marker, and it starts above
    // the top, where no slot is ever read for it.
    for (int line = 1; line <= line_count; ++line) {
        // Until the sweep meets the marker, start(line) holds the index of the line's first entry;
        // the two are then exchanged back.
        start(line) = length(line) == 0 ? top + 1 : std::exchange(index(start(line)), -line);
    }
    int gained = 0;
    // Going downwards, each entry moves up by the number of free slots met so far, so nothing
    // unread is overwritten. With front 5, top 10 and slots 7 and 10 free, the entries at 8 and 9
    // go to 9 and 10, those at 5 and 6 go to 7 and 8, and the front becomes 7.
    for (int t = top; t >= front; --t) {
        const int entry = index(t);
        if (entry == 0) {
            ++gained;
        } else {
            put(t + gained, entry > 0 ? entry : std::exchange(start(-entry), t + gained), value(t));
        }
    }
    // The slots given up may still hold the indices of entries that have moved, and must read as
    // free.
    for (int k = 0; k < gained; ++k) index(front++) = 0;
    return gained;
}

void Xompuc(Xolner_Model_Information& XMI) {
    trace_update(XMI, 1, "Before compressing column structure. Lkcolf=", I(9, XMI.LKCOLF));
    const int gained = U_File::by_columns(XMI).compress();
    trace_update(XMI, 1, "After compressing column structure. Ndrop=", I(9, gained), " Lkcolf=", I(9, XMI.LKCOLF));
}

void Pack_Row_Structure(Xolner_Model_Information& XMI) {
    trace_update(XMI, 1, "Before compressing row structure. Lkrowf=", I(9, XMI.LKROWF));
    const int gained = U_File::by_rows(XMI).compress();
    trace_update(XMI, 1, "After compressing row structure. Ndrop=", I(9, gained), " Lkrowf=", I(9, XMI.LKROWF));
}

void Print_U_Row(Xolner_Model_Information& XMI, int row) {
    const int start = XMI.RSTR(row);
    print_row(XMI, "Row ", row, XMI.RLEN(row),
              [&](int k) { return std::pair(XMI.IC(start + k), XMI.AMAT(start + k)); });
}

Spike_Row::Spike_Row(Xolner_Model_Information& record)
    : XMI(record),
      rows_(U_File::by_rows(record)),
      columns_(U_File::by_columns(record)),
      values_(record.NWKZ),
      marks_(record.HLPZ),
      list_(record.HLP1) {}

bool Spike_Row::is_significant(double value) const {
    return std::abs(value) > XMI.RTMINA;
}

double Spike_Row::largest_other_than(int column) const {
    double largest = 0.0;
    for (int j = 1; j <= length_; ++j) {
        if (list_(j) != column) largest = std::max(largest, std::abs(values_(list_(j))));
    }
    return largest;
}

void Spike_Row::Load_Spike_Row(int row) {
    row_ = row;
    length_ = 0;
    for (int t = rows_.start(row); t < rows_.end(row); ++t) {
        const int column = rows_.index(t);
        list_(++length_) = column;
        // The minus sign records that both copies hold the entry; removal and storing rely on it.
        marks_(column) = -length_;
        values_(column) = rows_.value(t);
    }
}

// The spike row's entry in the pivot row's diagonal column is left as it is. The pivot row must
// not be the spike row itself, since removals shorten and reorder the stored spike row.
void Spike_Row::subtract(double multiplier, int pivot_row) {
    for (int t = rows_.start(pivot_row) + 1, stop = rows_.end(pivot_row); t < stop; ++t) {
        const int column = rows_.index(t);
        values_(column) -= multiplier * rows_.value(t);
        // With a value of 0.5, a multiplier of 2 and an entry of 0.25, nothing is left and the
        // column goes at once. A negligible result in a column without an entry takes the same
        // path, which then only resets the value.
        if (!is_significant(values_(column))) {
            Remove_From_Spike_Row(column);
            if (XMI.failed()) return;
        } else if (marks_(column) == 0) {
            list_(++length_) = column;
            marks_(column) = length_;
        }
    }
}

void Spike_Row::Remove_From_Spike_Row(int column) {
    const int mark = std::exchange(marks_(column), 0);
    values_(column) = 0.0;
    if (mark == 0) return;

    if (mark < 0 && !rows_.remove(row_, column)) return Xosyse(XMI, missing_from_row);
    if (mark < 0 && !columns_.remove(column, row_)) {
        to_document(XMI, Spacing::line, "Icolp=", column, " Irowsp=", row_);
        to_document(XMI, Spacing::line, "Istr=", columns_.start(column), " Iend=", columns_.end(column) - 1);
        Xoppjl(XMI, XMI.IR, columns_.start(column) - 1, columns_.length(column));
        return Xosyse(XMI, missing_from_column);
    }
    // The last listed column takes the vacated place and keeps its sign: with five entries and
    // place 2 removed, a mark of -5 becomes -2. If the removed column is itself the last, this
    // must be skipped, or its cleared mark would be set again.
    if (const int place = std::abs(mark); place != length_) {
        const int last_column = list_(place) = list_(length_);
        marks_(last_column) = marks_(last_column) < 0 ? -place : place;
    }
    --length_;
}

bool Spike_Row::Store_Spike_Row(int pivot_column) {
    // Removals shorten the stored row along with the list, so the difference is the number of
    // positive marks: seven listed and five stored make two fill-ins.
    const int fill_ins = length_ - rows_.length(row_);
    if (!make_room_in_row(fill_ins)) return false;
    // The pivot column must have an entry, as its mark serves as a list position. The marks are
    // not adjusted to the exchange, because only their signs are read from here on.
    std::swap(list_(1), list_(std::abs(marks_(pivot_column))));
    // The row copy comes first, because the loop below clears the values as it goes.
    const int dropped = write_row();
    XMI.LKUFIL += fill_ins - dropped;

    int fill_ins_met = 0;
    for (int j = 1; j <= length_ && !XMI.failed(); ++j) {
        const int column = list_(j);
        if (marks_(column) > 0) {
            ++fill_ins_met;
            if (j == 1 && !insert_diagonal(column)) return false;
            if (j > 1 && is_significant(values_(column)) && !append_to_column(column, j)) return false;
        } else if (j > 1) {
            update_in_column(column);
        } else if (columns_.make_first(column, row_)) {
            columns_.value(columns_.start(column)) = values_(column);
        } else {
            Xosyse(XMI, stored_pivot_missing);
        }
        values_(column) = 0.0;
        marks_(column) = 0;
    }
    if (fill_ins_met != fill_ins && !XMI.failed()) {
        to_document(XMI, Spacing::line, "Nfill=", fill_ins, " Ndrop=", dropped, " and Ifill=", fill_ins_met);
        Xosyse(XMI, fill_miscounted);
    }
    length_ = 0;
    return true;
}

bool Spike_Row::make_room_in_row(int fill_ins) {
    int free_slots = 0;
    while (free_slots < fill_ins && rows_.is_free(rows_.end(row_) + free_slots)) ++free_slots;
    if (free_slots == fill_ins) return true;

    // The new start, front - length_, must be at least 1, so a front of 8 has room for seven
    // entries but not for eight.
    if (rows_.front <= length_) Pack_Row_Structure(XMI);
    if (rows_.front <= length_) {
        trace_update(XMI, 1, "Insufficient space in row structure.");
        return false;
    }
    // Nothing is copied, because write_row fills the new place from the dense values. Clearing
    // waits until the room is certain, so a failure leaves the stored row intact.
    rows_.clear(row_);
    rows_.front -= length_;
    rows_.start(row_) = rows_.front;
    return true;
}

/// Writes the row into the row copy, and returns the number of entries that were too small for that.
int Spike_Row::write_row() {
    const int start = rows_.start(row_);
    int written = 0;
    for (int j = 1; j <= length_; ++j) {
        const int column = list_(j);
        if (is_significant(values_(column))) rows_.put(start + written++, column, values_(column));
    }
    rows_.length(row_) = written;
    // The stored row was no longer than length_, so this frees its leftovers as well as the places
    // meant for dropped entries.
    for (int k = written; k < length_; ++k) rows_.index(start + k) = 0;
    return length_ - written;
}

// Tries the slot before the column, then the one after it, and moves the column only when both are
// taken. The new entry ends up first in each case.
bool Spike_Row::insert_diagonal(int column) {
    if (columns_.is_free(columns_.start(column) - 1)) {
        columns_.front = std::min(columns_.front, --columns_.start(column));
    } else if (columns_.is_free(columns_.end(column))) {
        const int first = columns_.start(column);
        columns_.put(columns_.end(column), columns_.index(first), columns_.value(first));
    } else {
        const int needed = columns_.length(column) + 1;
        if (columns_.front <= needed) {
            trace_update(XMI, 1, "Compressing column structure.");
            Xompuc(XMI);
        }
        if (columns_.front <= needed) {
            trace_update(XMI, 1, "Insufficient memory to update column structure A. LKCOLF=", XMI.LKCOLF,
                         " and CLen=", columns_.length(column));
            return false;
        }
        columns_.move_to_front(column, 1, 0);
        --columns_.start(column);
    }
    columns_.put(columns_.start(column), row_, values_(column));
    ++columns_.length(column);
    return true;
}

bool Spike_Row::append_to_column(int column, int list_position) {
    int slot = columns_.end(column);
    if (const int first = columns_.start(column); columns_.is_free(slot)) {
        // It grows in place.
    } else if (columns_.length(column) > 0 && columns_.is_free(first - 1)) {
        // The first entry moves down one slot and the new one takes its old place, so the diagonal
        // stays first. An empty column has nothing to move and goes to the last case.
        columns_.put(first - 1, columns_.index(first), columns_.value(first));
        columns_.front = std::min(columns_.front, --columns_.start(column));
        slot = first;
    } else {
        const int needed = columns_.length(column) + 1;
        if (columns_.front <= needed) {
            trace_update(XMI, 1, "Before Xompuc. Icol1=", column, " Cl=", columns_.length(column), " J=", list_position,
                         " and Len=", length_);
            Xompuc(XMI);
        }
        if (columns_.front <= needed) {
            trace_update(XMI, 1, "Insufficient memory to update column structure B. LKCOLF=", XMI.LKCOLF,
                         " and Clen=", columns_.length(column));
            return false;
        }
        columns_.move_to_front(column, 0, 1);
        // The move has changed the start, so the slot found earlier no longer applies.
        slot = columns_.end(column);
    }
    columns_.put(slot, row_, values_(column));
    ++columns_.length(column);
    return true;
}

/// Brings an entry that the column copy holds already up to date.
void Spike_Row::update_in_column(int column) {
    const int position = columns_.find(column, row_);
    if (position == 0) {
        to_document(XMI, Spacing::line, "Row", row_, " cannot be found in column", column);
        Xosyse(XMI, stored_entry_missing);
    } else if (is_significant(values_(column))) {
        columns_.value(position) = values_(column);
    } else if (columns_.remove(column, row_)) {
        // write_row leaves the entry out by the same test, so both copies drop it.
        to_document(XMI, Spacing::line, "Column", column, " existed and is now cleared.");
    }
}

void Spike_Row::Print_Spike_Row() const {
    print_row(XMI, "Spike Row ", row_, length_,
              [this](int k) { return std::pair(list_(k + 1), values_(list_(k + 1))); });
}

}  // namespace xolner

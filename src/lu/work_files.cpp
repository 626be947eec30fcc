/*
 * Makes room for fill in the row file and the column file and merges duplicate entries, while the
 * two entries of each element keep pointing at each other. One set of routines serves both files
 * through Line_File. A request for room moves a line if the end of the file has space for it;
 * otherwise it compresses the file, and as a last resort packs it. Compression first dissolves the
 * tails of the dense lines, with HLP1 or HLP3 as markers that must be clear beforehand, and then
 * slides the lines down. After an error the callers here stop on XMI.failed().
 */
#include "lu/work_files.hpp"

#include <algorithm>
#include <utility>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int row_markers_not_clear = 2010;
constexpr int row_markers_left_set = 2011;
constexpr int column_markers_left_set = 2012;
// Compres_Dense_Col raises 2020 and 2021, Compres_Dense_Row 2022 and 2023. A marker belongs to the
// crossing line, so compressing a column reports a bad row marker and the reverse.
constexpr int bad_column_length = 2020;
constexpr int bad_row_marker = 2021;
constexpr int bad_row_length = 2022;
constexpr int bad_column_marker = 2023;
constexpr int last_row_moved = 2031;
constexpr int last_column_moved = 2032;
constexpr int file_full = 2033;

/// Unlinks a line from a storage chain. Returns the new last line if that has changed, else 0.
int unlink(const Integer_Vector& next, const Integer_Vector& previous, int& first, int& last, int line) {
    const int before = previous(line);
    const int after = next(line);
    // A link of 0 ends the chain. At either end the missing neighbour's link is replaced by
    // `first` or `last`, so the two assignments below also serve an end line and a chain of one.
    int& forward_link = before != 0 ? next(before) : first;
    int& backward_link = after != 0 ? previous(after) : last;
    // The entries of the line stay where they are. Its extent now counts as free room of the line
    // before it, because room_after measures up to the next line in the chain.
    forward_link = after;
    backward_link = before;
    return after == 0 ? before : 0;
}

/// The end of the reserve of a line. It has at least one free position: a pivot that has just taken an entry from the
/// line may put fill there without asking.
int guarded_reserve_end(const Xolner_Model_Information& XMI, int start, int count) {
    // With RVLUFC = 1.5, a line of 4 entries from 101 reserves max(5, 6) = 6 positions and ends at
    // 106. With a factor of 1.0 it still reserves 5, up to 105, one past its last entry.
    return start + std::max(count + 1, to_integer(count * XMI.RVLUFC)) - 1;
}

}  // namespace

void Xoulk1(Xolner_Model_Information& XMI, int row) {
    if (const int last = unlink(XMI.RPNX, XMI.RPPR, XMI.RPFRST, XMI.RPLAST, row)) {
        // The minimum lets LKROWF fall but not rise: the guarded reserve of the new last row can
        // reach beyond the old mark if the removed row stood close behind it.
        XMI.LKROWF = std::min(XMI.LKROWF, guarded_reserve_end(XMI, XMI.RSTR(last), XMI.RLEN(last)));
    }
}

void Xoulk2(Xolner_Model_Information& XMI, int column) {
    if (const int last = unlink(XMI.CPNX, XMI.CPPR, XMI.CPFRST, XMI.CPLAST, column)) {
        XMI.LKCOLF = std::min(XMI.LKCOLF, guarded_reserve_end(XMI, XMI.CSTR(last), XMI.CLEN(last)));
    }
}

namespace lu {

bool report_set_markers(Xolner_Model_Information& XMI, const Integer_Vector& markers, std::string_view label) {
    bool found = false;
    for (int k = 1; k <= XMI.LJNROW; ++k) {
        // A set marker is reported but not cleared, and the loop goes on, so one call shows them
        // all.
        if (markers(k) == 0) continue;
        to_document(XMI, Spacing::line, label, k, ")=", markers(k));
        found = true;
    }
    return found;
}

Line_File Line_File::of_rows(Xolner_Model_Information& XMI) {
    // The row file has no values of its own; they are reached through R2CP in BMAT. The limit is a
    // pointer to LKLUF, so that limit() follows U as it grows down towards the rows.
    return {.holds_values = false,
            .value = {},
            .start = XMI.RSTR,
            .count = XMI.RLEN,
            .index = XMI.IC,
            .cross = XMI.R2CP,
            .back = XMI.C2RP,
            .next = XMI.RPNX,
            .previous = XMI.RPPR,
            .first = XMI.RPFRST,
            .last = XMI.RPLAST,
            .high_water = XMI.LKROWF,
            .moved = XMI.LKRMOV,
            .lowest_of_u = &XMI.LKLUF,
            .kind = XMI.MROW,
            .tail = XMI.MREX};
}

Line_File Line_File::of_columns(Xolner_Model_Information& XMI) {
    // The roles of C2RP and R2CP are exchanged against the row file. No lowest_of_u is needed,
    // since limit() takes the length of BMAT here.
    return {.holds_values = true,
            .value = XMI.BMAT,
            .start = XMI.CSTR,
            .count = XMI.CLEN,
            .index = XMI.IR,
            .cross = XMI.C2RP,
            .back = XMI.R2CP,
            .next = XMI.CPNX,
            .previous = XMI.CPPR,
            .first = XMI.CPFRST,
            .last = XMI.CPLAST,
            .high_water = XMI.LKCOLF,
            .moved = XMI.LKCMOV,
            .lowest_of_u = nullptr,
            .kind = XMI.MACT,
            .tail = XMI.MLOW};
}

void Line_File::swap_entries(int one, int other) const {
    std::swap(index(one), index(other));
    std::swap(cross(one), cross(other));
    // The twins lie in the other file and do not move, but their pointers must follow the swap.
    // This has to come after the swap of `cross`, which by now names the twin of the entry that
    // has arrived.
    back(cross(one)) = one;
    back(cross(other)) = other;
    if (holds_values) std::swap(value(one), value(other));
}

void Line_File::move_line(int line, int new_start) const {
    const int old_start = std::exchange(start(line), new_start);
    const int length = count(line);
    for (int k = 0; k < length; ++k) {
        // Moving down copies from the front, moving up from the back, so that an overlapping
        // extent is not overwritten before it is read. For 5 entries that go from 10 to 12, the
        // entry at 14 is copied first, to 16.
        const int offset = new_start < old_start ? k : length - 1 - k;
        // An empty slot has no twin. Its `cross` may be stale, and move_entry would redirect the
        // pointer of some other element.
        if (index(old_start + offset) == 0) {
            index(new_start + offset) = 0;
        } else {
            move_entry(old_start + offset, new_start + offset);
        }
    }
}

// Both tables refer to the vectors and counters of the record itself, so a change made directly in
// XMI, as by Xoulk1, shows in them at once.
Work_Files::Work_Files(Xolner_Model_Information& record)
    : XMI(record), rows_(Line_File::of_rows(record)), columns_(Line_File::of_columns(record)) {}

void Work_Files::Delete_Element(int column_position) {
    // Both must be read first: the deletion from the column can put another entry at
    // `column_position`. It moves nothing within the row file, so `row_position` stays valid for
    // the second deletion.
    const int row = XMI.IR(column_position);
    const int row_position = XMI.C2RP(column_position);
    Delete_From_Col(row_position);
    rows_.delete_entry(row, row_position);
}

// Making room

void Work_Files::make_room(Line_File& file, int line, int extra) {
    if (file.room_after(line) < extra) {
        free_positions_after(file, line, extra);
        if (XMI.failed()) return;
    }
    // Positions beyond the end can hold old line numbers. The zeros mark the slots as empty for
    // move_line and for the count of Numzero in dissolve_tail.
    for (int k = 0; k < extra; ++k) file.index(file.end(line) + k) = 0;
    file.count(line) += extra;
    if (line == file.last) file.high_water = reserve_end(file, line);
}

void Work_Files::free_positions_after(Line_File& file, int line, int extra) {
    const auto can_move_a_line = [&] { return line != file.last && fits_at_top(file, line, extra); };
    if (!can_move_a_line()) {
        // Lines lengthened by earlier calls of make_room can end in empty slots. The flag tells
        // dissolve_tail to step over them.
        Compressing = true;
        if (is_row_file(file)) {
            Compres_Rows();
        } else {
            Compres_Cols();
        }
        Compressing = false;
        if (XMI.failed() || file.room_after(line) >= extra) return;
        // The question is put again because compression can lower high_water and shorten the line.
        if (!can_move_a_line()) return pack_around(file, line, extra);
    }
    move_one_line_away(file, line, extra);
}

bool Work_Files::fits_at_top(const Line_File& file, int line, int extra) const {
    // The space is tested for the line at its full new length. That also covers moving the
    // successor instead, which is done only if it is shorter.
    return file.high_water + (file.count(line) + extra) * XMI.RVLUFC < file.limit();
}

int Work_Files::reserve_end(const Line_File& file, int line) const {
    return to_integer(file.start(line) + file.count(line) * XMI.RVLUFC - 1);
}

/// Moves the line or its successor, the shorter one if that gives enough room.
void Work_Files::move_one_line_away(Line_File& file, int line, int extra) {
    // The successor exists, since free_positions_after does not come here for the last line.
    const int successor = file.next(line);
    const bool successor_is_shorter = file.count(successor) < file.count(line);
    // The last line cannot go to the top, where it already is, so it is shifted up just far enough
    // to leave `extra` free positions.
    if (successor_is_shorter && successor == file.last) {
        file.move_line(successor, file.end(line) + extra);
        add_to_counter(file.moved, file.count(successor));
        file.high_water = reserve_end(file, successor);
        return;
    }
    // Moving the successor also frees the slack behind it. With 1 free position, a successor of 3
    // entries and 2 free positions after that, the room becomes 6; if `extra` is 7, the line
    // itself must move.
    const int room_without_successor = file.room_after(line) + file.count(successor) + file.room_after(successor);
    const int mover = successor_is_shorter && room_without_successor >= extra ? successor : line;
    if (is_row_file(file)) {
        Row_To_Top(mover);
    } else {
        Col_To_Top(mover);
    }
}

/// The last resort in a nearly full file: takes all slack away, and opens a gap of just `extra` after the line.
void Work_Files::pack_around(Line_File& file, int line, int extra) {
    int used = 0;
    for (int other = file.first; other != 0; other = file.next(other)) {
        // Extents lie in storage order without overlap, so `used + 1` is at or below the old start
        // and no line runs into one that is still to be moved.
        file.move_line(other, used + 1);
        used += file.count(other);
    }
    if (used + extra >= file.limit()) return Xosyse(XMI, file_full);
    // Going backwards from the last line keeps each shifted line clear of its successor. With
    // lengths 3, 2 and 4 and 5 extra positions after the second line, the third goes from 6 to 11
    // and high_water becomes 14.
    for (int other = file.last; other != line; other = file.previous(other)) {
        file.move_line(other, file.start(other) + extra);
    }
    file.high_water = used + extra;
}

/// Moves a row to the end of the row file.
void Work_Files::Row_To_Top(int row) {
    if (row == XMI.RPLAST) {
        to_document(XMI, Spacing::line, "Cannot move last row up.");
        return Xosyse(XMI, last_row_moved);
    }
    // The old neighbours must be joined before move_to_top overwrites the links of the row. As the
    // row is not the last, LKROWF stays unchanged.
    Xoulk1(XMI, row);
    move_to_top(rows_, row);
}

/// Moves a column to the end of the column file.
void Work_Files::Col_To_Top(int column) {
    if (column == XMI.CPLAST) {
        to_document(XMI, Spacing::line, "Cannot move last column up.");
        return Xosyse(XMI, last_column_moved);
    }
    // Tested before the column is unlinked, so a failure leaves the chain as it was.
    const int new_high_water = to_integer(XMI.LKCOLF + XMI.CLEN(column) * XMI.RVLUFC);
    if (new_high_water > XMI.BMAT.length()) {
        to_document(XMI, Spacing::line, "Error in Col_To_Top. Lkcolf updated to", new_high_water, " in col=", column);
        to_document(XMI, Spacing::line, "with len=", XMI.CLEN(column), " Ljbmat=", XMI.BMAT.length());
        return Xosyse(XMI, file_full);
    }
    Xoulk2(XMI, column);
    move_to_top(columns_, column);
}

/// Puts an unlinked line at the end of a file that is not empty.
void Work_Files::move_to_top(Line_File& file, int line) {
    // With high_water = 200 and RVLUFC = 1.5, a line of 4 entries goes to 201 to 204 and
    // high_water becomes 206.
    file.move_line(line, file.high_water + 1);
    file.high_water = to_integer(file.high_water + file.count(line) * XMI.RVLUFC);
    add_to_counter(file.moved, file.count(line));
    file.next(file.last) = line;
    file.previous(line) = file.last;
    file.next(line) = 0;
    file.last = line;
}

// Compression of a file

void Work_Files::Compres_Rows() {
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Compres_Rows. Number of dense rows=", XMI.LKNMDR);
    // Tails are dissolved before the lines slide, so that the space of merged duplicates is
    // regained in the same pass.
    for (const int row : listed_rows(XMI, XMI.LKPTDR)) {
        Compres_Dense_Row(row);
        if (XMI.failed()) return;
    }
    add_to_counter(XMI.LKRCEL, slide_lines_down(rows_));
    ++XMI.LKRCMP;
    estimate_space();
}

void Work_Files::Compres_Cols() {
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Compres_Cols. Number of dense cols=", XMI.LKNMDC);
    for (const int column : listed_columns(XMI, XMI.LKPTDC)) {
        Compres_Dense_Col(column);
        if (XMI.failed()) return;
    }
    add_to_counter(XMI.LKCCEL, slide_lines_down(columns_));
    ++XMI.LKCCMP;
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "End of Compres_Cols. Lkcolf=", XMI.LKCOLF);
}

/// Returns the number of entries moved. No line moves up, so one that is short of slack stays so.
int Work_Files::slide_lines_down(Line_File& file) {
    int moved = 0;
    int reserved = 0;
    for (int line = file.first; line != 0; line = file.next(line)) {
        if (reserved + 1 < file.start(line)) {
            file.move_line(line, reserved + 1);
            moved += file.count(line);
        }
        // Counted from the actual start, as the line may have stayed in place. With RVLUFC = 1.5,
        // a line of 4 at 1 reserves up to 6; a line of 2 at 20 then moves to 7 and reserves up to
        // 9.
        reserved = to_integer(file.start(line) - 1 + file.count(line) * XMI.RVLUFC);
    }
    file.high_water = reserved;
    return moved;
}

/// Extrapolates the space of the row file and U, taking its growth as quadratic in the number of pivots.
void Work_Files::estimate_space() {
    const int length = XMI.AMAT.length();
    const double initial = XMI.LKBMPE - (length - XMI.LKLUIN);
    const double current = XMI.LKROWF + (length - XMI.LKLUF + 1.0);
    const double fraction_done = static_cast<double>(XMI.LKINDX - XMI.LKFIXR) / (XMI.LJNROW - XMI.LKFIXR);
    // From 200 at the start and 350 after half of the pivots, the estimate is 200 + 150 / 0.25 =
    // 800. The cap of RVSPAC times the length matters early on, when the small divisor inflates
    // the result.
    const int Estlen = to_integer(std::min(initial + (current - initial) / square(fraction_done), XMI.RVSPAC * length));
    // With RVSPAC = 2 the estimate is raised by half: 800 becomes 1200, which sets Estspc if AMAT
    // has 1000 positions. The flag is not reset here.
    if (length < Estlen * ((XMI.RVSPAC - 1.0) * 0.5 + 1.0)) Estspc = true;
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "After compression: LKROWF=", XMI.LKROWF, " and LKLUF=", XMI.LKLUF,
                    " LKRFIL=", XMI.LKRFIL);
        to_document(XMI, Spacing::line, "Space=", XMI.LKLUF - XMI.LKROWF - 1, " Estlen=", Estlen, " Estspc=", Estspc,
                    " LKMMAX=", XMI.LKMMAX);
    }
}

// Compression of a dense line

/// The texts and system errors in which the compression of a row and that of a column differ.
struct Work_Files::Tail_Messages {
    int trace_level;
    const char* empty_slots;
    const char *bad_marker, *index, *marker;
    int bad_marker_error;
    const char *bad_length, *start, *count;
    int bad_length_error;
    const char* markers_left;
    int markers_left_error;
};

void Work_Files::Compres_Dense_Row(int row) {
    static constexpr Tail_Messages messages{.trace_level = 2,
                                            .empty_slots = "Compres_Dense_Row with Numzero=",
                                            .bad_marker = "COMPRES_DENSE_ROW: I=",
                                            .index = " IC=",
                                            .marker = " BUT INDC=",
                                            .bad_marker_error = bad_column_marker,
                                            .bad_length = "Error in Compres_Dense_Row",
                                            .start = "Rstr=",
                                            .count = " Rlen=",
                                            .bad_length_error = bad_row_length,
                                            .markers_left = "COMPRES_DENSE_ROW: INDC(",
                                            .markers_left_error = column_markers_left_set};
    // MREX is read without a look at MROW, so the row must be dense; for other rows it is not a
    // tail length.
    if (XMI.MREX(row) < 1) return;
    ++XMI.LKDRCP;
    add_to_counter(XMI.LKDREL, XMI.RLEN(row));
    dissolve_tail(rows_, row, messages);
}

void Work_Files::Compres_Dense_Col(int column) {
    static constexpr Tail_Messages messages{.trace_level = 1,
                                            .empty_slots = "Compres_Dense_Col with Numzero=",
                                            .bad_marker = "Compres_dense_col: I=",
                                            .index = " Ir=",
                                            .marker = " but Indr=",
                                            .bad_marker_error = bad_row_marker,
                                            .bad_length = "Error in Compres_Dense_Col",
                                            .start = "Cstr=",
                                            .count = " Clen=",
                                            .bad_length_error = bad_column_length,
                                            .markers_left = "COMPRES_DENSE_COL(B): INDR(",
                                            .markers_left_error = row_markers_left_set};
    if (XMI.MLOW(column) < 1) return;
    // A marker left over from earlier work would make merge_tail take a first entry for a
    // duplicate and add its value at a wrong position.
    if (XMI.LKDUMM >= 1 && report_set_markers(XMI, XMI.HLP1, "COMPRES_DENSE_COL(A): INDR("))
        return Xosyse(XMI, row_markers_not_clear);
    ++XMI.LKDCCP;
    add_to_counter(XMI.LKDCEL, XMI.CLEN(column));
    dissolve_tail(columns_, column, messages);
}

void Work_Files::dissolve_tail(Line_File& file, int line, const Tail_Messages& messages) {
    const Integer_Vector& markers = is_row_file(file) ? XMI.HLP3 : XMI.HLP1;
    int Numzero = 0;  // the empty slots that end the extent
    if (Compressing) {
        while (file.index(file.end(line) - 1 - Numzero) == 0) ++Numzero;
        if (XMI.LOINVL >= messages.trace_level) to_document(XMI, Spacing::line, messages.empty_slots, Numzero);
    }
    const int last = merge_tail(file, line, file.end(line) - 1 - Numzero);

    bool markers_agree = true;
    for (int position = file.start(line); position <= last; ++position) {
        const int crossing = file.index(position);
        // Reading also clears the marker. If a crossing line still occurred twice, its second
        // entry would find 0 and be reported.
        const int marker = std::exchange(markers(crossing), 0);
        if (marker == position) continue;
        to_document(XMI, Spacing::line, messages.bad_marker, position, messages.index, crossing, messages.marker,
                    marker);
        markers_agree = false;
    }
    if (!markers_agree) return Xosyse(XMI, messages.bad_marker_error);

    // The merge has shortened the extent, so the empty slots move down behind the new last entry.
    // With 6 entries and 2 empty slots from 11 and one duplicate merged, the entries end at 15 and
    // the zeros go to 16 and 17.
    for (int k = 1; k <= Numzero; ++k) file.index(last + k) = 0;
    if (Numzero > 0 && last + Numzero != file.end(line) - 1) {
        to_document(XMI, Spacing::line, messages.bad_length, line);
        to_document(XMI, Spacing::line, "Iend=", last, " Numzero=", Numzero);
        to_document(XMI, Spacing::line, messages.start, file.start(line), messages.count, file.count(line));
        return Xosyse(XMI, messages.bad_length_error);
    }
    if (XMI.LKDUMM >= 1 && report_set_markers(XMI, markers, messages.markers_left)) {
        Xosyse(XMI, messages.markers_left_error);
    }
}

/// Merges the tail that ends at `last`, and returns the new last position. Each crossing line is left marked with the
/// position of its entry.
int Work_Files::merge_tail(Line_File& file, int line, int last) {
    const bool is_row = is_row_file(file);
    const Line_File& other = is_row ? columns_ : rows_;
    const Integer_Vector& markers = is_row ? XMI.HLP3 : XMI.HLP1;
    // A row reaches its values through the column file, so this reference is valid only until the
    // entry or its twin moves.
    const auto value = [&](int position) -> double& { return XMI.BMAT(is_row ? file.cross(position) : position); };
    const auto close_hole = [&](int position) {
        // The last entry fills the hole. LKRFIL falls once per element removed, which keeps
        // active_elements equal to the entries in each file.
        file.move_entry(last--, position);
        --file.count(line);
        --XMI.LKRFIL;
    };

    int current = last - std::exchange(file.tail(line), 0) + 1;
    // Entries before the tail have no duplicates among themselves, so each crossing line gets one
    // position.
    for (int position = file.start(line); position < current; ++position) markers(file.index(position)) = position;

    while (current <= last) {
        const int crossing = file.index(current);
        const int original = markers(crossing);
        if (original == 0) {
            // The first entry of its element: it leaves the tail of the crossing line too.
            other.swap_entries(file.cross(current), other.end(crossing) - other.tail(crossing));
            // In a crossing line of 7 entries from 31 with a tail of 3, the tail begins at 35. The
            // entry is swapped to 35, and the tail shrinks to 36 and 37.
            --other.tail(crossing);
            markers(crossing) = current++;
            continue;
        }
        // The sum comes first, because the next moves overwrite the duplicate. `current` does not
        // advance: close_hole puts an unexamined entry there.
        value(original) += value(current);
        --other.count(crossing);
        --other.tail(crossing);
        other.move_entry(other.end(crossing), file.cross(current));
        close_hole(current);

        if (should_drop(XMI, value(original), is_row ? crossing : line)) {
            // The element is gone, so a later duplicate must count as a first entry again and not
            // be added to the entry that takes this place.
            markers(crossing) = 0;
            other.delete_entry(crossing, file.cross(original));
            // Two moves keep the examined entries together. If 12 is dropped with `current` = 15
            // and `last` = 18, entry 14 goes to 12 and its marker follows; then 18 goes to 14,
            // which is examined next.
            if (--current != original) {
                file.move_entry(current, original);
                markers(file.index(original)) = original;
            }
            close_hole(current);
        }
    }
    return last;
}

}  // namespace lu
}  // namespace xolner

// How the update keeps the two copies of U, and the dense row in which it eliminates. Nothing here may be kept across a
// call that can move vectors.
#pragma once

#include "messages/line_store.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// One copy of U. A line is a row of the row copy or a column of the column copy; its first entry is the diagonal.
///
/// The lines lie between the front and the top of the file, in any order, and a slot between them has the index 0. A
/// line that cannot grow where it is moves to the front; when the front runs out, the holes are squeezed out. That
/// moves every line, so no position may be kept across a call that makes room.
class U_File {
public:
    static U_File by_rows(Xolner_Model_Information& XMI);
    static U_File by_columns(Xolner_Model_Information& XMI);

    int end(int line) const { return start(line) + length(line); }
    double diagonal(int line) const { return value(start(line)); }
    bool is_free(int position) const {
        return position >= 1 && position <= top && (position < front || index(position) == 0);
    }

    /// The position of an entry of a line, or 0.
    int find(int line, int wanted) const;
    /// The largest magnitude after the first entry.
    double largest_off_diagonal(int line) const;
    void put(int position, int entry_index, double entry_value) const;
    /// Exchanges an entry with the first of its line. Returns false if it is not there, as does `remove`.
    [[nodiscard]] bool make_first(int line, int wanted) const;
    /// Removes an entry, whose place the last one takes.
    [[nodiscard]] bool remove(int line, int wanted) const;
    /// Frees the slots of a line.
    void clear(int line) const;
    /// Moves a line to the front, with a free slot before it or after it. The caller has made sure of the room.
    void move_to_front(int line, int slots_before, int slots_after) const;
    /// Packs the lines against the top, and returns the number of slots gained.
    int compress() const;

    View<int> start;
    View<int> length;
    View<int> index;
    View<double> value;
    int& front;
    int top;
    int line_count;
};

/// Compresses the column copy.
void Xompuc(Xolner_Model_Information& XMI);
/// Compresses the row copy.
void Pack_Row_Structure(Xolner_Model_Information& XMI);

/// Writes a row of U to the document.
void Print_U_Row(Xolner_Model_Information& XMI, int row);

/// A line of the update's trace, from print level `level` on.
template <class... Items>
void trace_update(Xolner_Model_Information& XMI, int level, const Items&... items) {
    if (XMI.LOUPDT >= level) to_document(XMI, Spacing::line, items...);
}

/// The row that is being eliminated, with its values in NWKZ by basis column and its columns listed in HLP1.
///
/// HLPZ(c) is -j when column c is HLP1(j) and its entry is also stored in both copies of U, +j when it is a fill-in
/// that is not stored yet, and 0 when the row has no entry there. A broken structure is a fatal system error.
class Spike_Row {
public:
    explicit Spike_Row(Xolner_Model_Information& record);

    int length() const { return length_; }
    bool has(int column) const { return marks_(column) != 0; }
    double operator()(int column) const { return values_(column); }
    double largest_other_than(int column) const;

    /// Takes a stored row in hand. The spike row must be empty.
    void Load_Spike_Row(int row);
    /// Subtracts `multiplier` times the entries of a stored row after its diagonal.
    void subtract(double multiplier, int pivot_row);
    /// Removes the entry in a column, if there is one, from this row and from both copies of U.
    void Remove_From_Spike_Row(int column);
    /// Writes the row back with `pivot_column` as its diagonal, and empties it. Returns false when there is no room.
    [[nodiscard]] bool Store_Spike_Row(int pivot_column);
    /// Writes the row to the document.
    void Print_Spike_Row() const;

private:
    bool make_room_in_row(int fill_ins);
    int write_row();
    bool insert_diagonal(int column);
    bool append_to_column(int column, int list_position);
    void update_in_column(int column);
    bool is_significant(double value) const;

    Xolner_Model_Information& XMI;
    const U_File rows_;
    const U_File columns_;
    const View<double> values_;
    const View<int> marks_;
    const View<int> list_;
    int row_ = 0;
    int length_ = 0;
};

}  // namespace xolner

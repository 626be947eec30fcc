#include "interface/save_restart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <system_error>

#include "basis/basis_solves.hpp"
#include "basis/factorization_driver.hpp"
#include "model/variables.hpp"
#include "optimizer/main_loop.hpp"
#include "platform/record_file.hpp"

#include "support/classic_problems.hpp"
#include "support/idle_fifo.hpp"
#include "support/loaded_model.hpp"
#include "support/message_checks.hpp"
#include "support/scratch_file.hpp"
#include "support/test_model.hpp"
#include "support/test_record.hpp"
#include "support/varied_problems.hpp"

namespace xolner::test {
namespace {

constexpr int save_unit = 15;

std::string contents_of(const std::string& name) {
    std::ifstream stream(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

/// A record whose SRFile names a file, and whose Save and Restore both run `on_unit`.
class Solve : public Test_Record {
public:
    explicit Solve(std::string name, int work_words = 10'000) : Test_Record(work_words), file_name(std::move(name)) {
        XMI.Save_Unit = save_unit;
        // The sizes of a small model, without its vectors.
        XMI.LJNSTR = 2;
        XMI.LJNROW = 1;
        XMI.LJNCOL = XMI.LKJACE = 3;
        XMI.LJOBJC = 1;
        XMI.Integer_Limit = 1'000'000'000;
        XMI.slots.SRFile = [](int* length, void* self, char* text, int) XOI_CALL {
            *length = static_cast<int>(of(self).file_name.copy(text, 255));
            return 0;
        };
        XMI.slots.Save = XMI.slots.Restore = [](const int* unit, void* self) XOI_CALL {
            ++of(self).unit_calls;
            return of(self).on_unit(*unit);
        };
    }

    void set_up_state(int integer_count) {
        XMI.Linear_Model = true;
        XMI.LJSTAT = State::iteration_limit;
        XMI.RTPIVA = 0.125;
        std::vector<int> integers(integer_count);
        std::iota(integers.begin(), integers.end(), -7);
        define(XMI.CODE, {1, 2, 3});
        define(XMI.XSOL, {1.5, -0.0, 1e300});
        define(XMI.RHES, {});
        define(XMI.BASC, integers);
    }

    bool restart_failed() const { return XMI.LBRANCH == branch::input_failed && !XMI.Model_Read_In && unit_calls == 0; }

    std::string file_name;
    std::function<int(int)> on_unit = [](int) { return 0; };
    int unit_calls = 0;

private:
    static Solve& of(void* self) { return static_cast<Solve&>(*static_cast<Test_Record*>(self)); }
};

TEST(SaveRestart, ANewSolveTakesOverTheStateAndKeepsItsOwnMemoryAndCaller) {
    const Scratch_File file("an older file");
    Solve saver(file.name);
    saver.set_up_state(1600);
    saver.XMI.LSUSTP = saver.XMI.Output_Done = saver.XMI.Use_2DLagr = true;
    saver.XMI.RVTADD = 3.0;
    Xosave(saver.XMI);
    ASSERT_FALSE(saver.XMI.failed());

    Solve restarter(file.name, 2000);
    auto& XMI = restarter.XMI;
    restarter.define(XMI.CODE, {9});
    XMI.Base_Zero = true;
    // The limits of this solve, and the start of its clock, which no reading can give.
    XMI.LFITER = 20;
    XMI.LFEERR = 7;
    XMI.RVTIME = 0.25;
    XMI.Clock_Start = -1.0;
    Xorest(XMI);

    ASSERT_FALSE(XMI.failed()) << restarter.log().text();
    EXPECT_EQ(XMI.LBRANCH, branch::normal);
    EXPECT_EQ(XMI.LJSTAT, State::iteration_limit);
    EXPECT_EQ(XMI.RTPIVA, 0.125);
    EXPECT_EQ(elements_of(XMI.XSOL), elements_of(saver.XMI.XSOL));
    EXPECT_EQ(elements_of(XMI.BASC), elements_of(saver.XMI.BASC));
    EXPECT_EQ(XMI.RHES.length(), 0);
    EXPECT_EQ(elements_of(XMI.CODE), std::vector{9});
    EXPECT_EQ(XMI.Work_Length, 2000);
    EXPECT_EQ(XMI.RVTADD, 0.0);
    EXPECT_TRUE(XMI.Linear_Model && XMI.Base_Zero && XMI.No_Second_Derivatives);
    EXPECT_FALSE(XMI.LSUSTP || XMI.Output_Done || XMI.Use_2DLagr);
    EXPECT_EQ(XMI.LFITER, 20);
    EXPECT_EQ(XMI.LFEERR, 7);
    EXPECT_EQ(XMI.RVTIME, 0.25);
    EXPECT_EQ(XMI.Clock_Start, -1.0);
}

TEST(SaveRestart, TheCallerReachesTheFileOnlyInsideItsCallbacks) {
    const Scratch_File file("");
    const int other_unit = save_unit + 1, five = 5, none = 0, eight = 8;
    char buffer[8] = {};
    int size = -1;

    Solve saver(file.name);
    saver.set_up_state(2);
    saver.on_unit = [&](int unit) {
        EXPECT_NE(XOI_WRITE_RECORD(&other_unit, "wrong", &five), 0);
        EXPECT_NE(XOI_READ_RECORD(&unit, buffer, &eight, &size), 0);
        return XOI_WRITE_RECORD(&unit, nullptr, &none) + XOI_WRITE_RECORD(&unit, "first", &five) +
               XOI_WRITE_RECORD(&unit, "too long", &eight);
    };
    Xosave(saver.XMI);
    EXPECT_NE(XOI_WRITE_RECORD(&save_unit, "later", &five), 0);

    Solve restarter(file.name);
    restarter.on_unit = [&](int unit) {
        EXPECT_EQ(XOI_READ_RECORD(&unit, buffer, &eight, &size), 0);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(XOI_READ_RECORD(&unit, buffer, &eight, &size), 0);
        EXPECT_EQ(std::string(buffer, size), "first");
        EXPECT_NE(XOI_READ_RECORD(&unit, buffer, &five, &size), 0);
        return 7;
    };
    Xorest(restarter.XMI);
    EXPECT_EQ(restarter.XMI.Callback_Error, 7);
    EXPECT_TRUE(is_logged(restarter.log(), Message::restore_failed, {.P3 = 7}));
}

TEST(SaveRestart, ACutOrDamagedFileIsNeverAccepted) {
    const Scratch_File file("");
    Solve saver(file.name);
    saver.set_up_state(3);
    Xosave(saver.XMI);
    const std::string sound = contents_of(file.name);
    // The sizes and the three tables, each record with its length and checksum.
    const std::size_t tables_end = 4 * 2 * 4 + 4 * (4 + integer_table_size + logical_table_size) + 8 * real_table_size;

    const auto is_refused = [tables_end](const std::string& contents, std::size_t at) {
        const Scratch_File spoilt(contents);
        Solve restarter(spoilt.name, 100);
        Xorest(restarter.XMI);
        const bool reported = at < tables_end ? times_logged(restarter.log(), Message::restart_file_damaged) == 1
                                              : restarter.has_system_error(1301) || restarter.has_system_error(1302);
        return reported && restarter.restart_failed() && !restarter.log().contains("different version");
    };
    // Every byte of the first record and of the vectors' records, and a sample of the tables between them.
    for (std::size_t at = 0; at < sound.size(); at += at < 30 || at + 200 > sound.size() ? 1 : 61) {
        std::string flipped = sound;
        flipped[at] ^= static_cast<char>(1 << at % 7);
        EXPECT_TRUE(is_refused(flipped, at)) << "bit flipped in byte " << at;
        EXPECT_TRUE(is_refused(sound.substr(0, at), at)) << "cut at byte " << at;
    }
}

TEST(SaveRestart, AFileThatIsNoSaveFileIsCalledSo) {
    const Scratch_File file("");
    Solve saver(file.name);
    saver.set_up_state(3);
    Xosave(saver.XMI);
    std::string other_version = contents_of(file.name);
    const std::int32_t fewer_vectors = vector_count - 1;
    std::memcpy(&other_version[4 + 12], &fewer_vectors, 4);
    const std::uint32_t checksum = record_checksum(std::as_bytes(std::span(&other_version[4], 16)));
    std::memcpy(&other_version[4 + 16], &checksum, 4);

    const struct {
        std::string contents;
        Message message;
    } cases[] = {
        {"", Message::restart_file_damaged},
        {"INPUT\nOPTIMIZE\nOUTPUT\n", Message::restart_file_damaged},
        {std::string(4000, '\0'), Message::restart_file_damaged},
        {other_version, Message::restart_version_mismatch},
    };
    for (const auto& [contents, message] : cases) {
        const Scratch_File spoilt(contents);
        Solve restarter(spoilt.name);
        Xorest(restarter.XMI);
        EXPECT_TRUE(restarter.restart_failed());
        EXPECT_TRUE(is_logged(restarter.log(), message)) << restarter.log().text();
    }
    // Nor is what is not a regular file, and the open does not wait for a FIFO's writer.
    const Idle_Fifo fifo;
    for (const std::string& name : {std::string("/dev/null"), fifo.name}) {
        Solve device(name);
        Xorest(device.XMI);
        EXPECT_TRUE(device.restart_failed() && is_logged(device.log(), Message::restart_file_damaged)) << name;
    }
    EXPECT_FALSE(fifo.waited);
}

TEST(SaveRestart, AFileOfAnotherModelIsRefusedWithBothSizes) {
    struct Sizes {
        int variables, rows, entries, nonlinear;
    };
    const auto set_sizes = [](Xolner_Model_Information& XMI, const Sizes& sizes) {
        XMI.LJNSTR = sizes.variables;
        XMI.LJNROW = sizes.rows;
        XMI.LJNCOL = sizes.variables + sizes.rows;
        XMI.LKJACE = sizes.entries + sizes.rows;
        XMI.Nonlinear_Nonzeros = sizes.nonlinear;
    };
    const Sizes saved{20, 10, 60, 5};
    const Scratch_File file("");
    Solve saver(file.name);
    saver.set_up_state(3);
    set_sizes(saver.XMI, saved);
    // After INPUT, with the model enlarged by the dual option for two bound updates.
    saver.XMI.LJOSTR = saved.variables;
    saver.XMI.LJOROW = saved.rows;
    saver.XMI.Caller_Elements = saved.entries + saved.rows;
    saver.XMI.LSDUAL = true;
    saver.XMI.LKNBND = 2;
    set_sizes(saver.XMI, {saved.variables + 3, saved.rows + 5, saved.entries + 10, saved.nonlinear});
    Xosave(saver.XMI);

    const struct {
        Sizes running;
        Message message;
        int in_file, in_model;
    } cases[] = {
        {{21, 10, 60, 5}, Message::restart_other_variables, 20, 21},
        {{20, 20, 60, 5}, Message::restart_other_rows, 10, 20},
        {{20, 10, 59, 5}, Message::restart_other_nonzeros, 60, 59},
        {{20, 10, 60, 0}, Message::restart_other_nonlinear, 5, 0},
    };
    for (const auto& [running, message, in_file, in_model] : cases) {
        Solve restarter(file.name);
        set_sizes(restarter.XMI, running);
        Xorest(restarter.XMI);
        EXPECT_TRUE(restarter.restart_failed());
        EXPECT_TRUE(is_logged(restarter.log(), message, {.P3 = in_file, .P4 = in_model})) << restarter.log().text();
        EXPECT_EQ(restarter.XMI.LJNSTR, running.variables);
        EXPECT_EQ(restarter.XMI.LJSTAT, State::model_read);
        EXPECT_FALSE(restarter.XMI.XSOL.defined());
    }

    Solve same(file.name);
    set_sizes(same.XMI, saved);
    Xorest(same.XMI);
    EXPECT_EQ(same.XMI.LBRANCH, branch::normal) << same.log().text();
    EXPECT_EQ(same.XMI.LJNSTR, saved.variables + 3);
}

/// A save file taken apart into its records, to be changed and put together again with checksums that hold.
class Record_List {
public:
    explicit Record_List(const std::string& bytes) {
        for (std::size_t start = 0; start + 8 <= bytes.size();) {
            std::uint32_t length = 0;
            std::memcpy(&length, &bytes[start], 4);
            records_.push_back(bytes.substr(start + 4, length));
            start += length + 8;
        }
    }

    std::string bytes() const {
        std::string bytes;
        for (const std::string& record : records_) {
            const auto length = static_cast<std::uint32_t>(record.size());
            const std::uint32_t checksum = record_checksum(std::as_bytes(std::span(record)));
            bytes.append(reinterpret_cast<const char*>(&length), 4).append(record);
            bytes.append(reinterpret_cast<const char*>(&checksum), 4);
        }
        return bytes;
    }

    /// Changes the word of the integer table that `assign` sets.
    void set(void (*assign)(Xolner_Model_Information&, int), int value) {
        put(records_.at(1), integer_index(assign), value);
    }

    /// The word of the integer table that `assign` sets.
    int get(void (*assign)(Xolner_Model_Information&, int)) const {
        int value = 0;
        std::memcpy(&value, &records_.at(1).at(4 * (integer_index(assign) - 1)), 4);
        return value;
    }

    /// The position in the integer table of the word that `assign` sets.
    static int integer_index(void (*assign)(Xolner_Model_Information&, int)) {
        constexpr int mark = -123'456'789;
        Xolner_Model_Information probe;
        assign(probe, mark);
        int index = 1;
        while (probe.integer_at(index) != mark) ++index;
        return index;
    }

    /// Whether the file holds this vector.
    bool holds(std::string_view vector) const {
        return std::any_of(records_.begin() + 4, records_.end(),
                           [&](const std::string& r) { return r.size() == 8 && r.starts_with(vector); });
    }

    /// Sets the logical that `assign` sets.
    void set(void (*assign)(Xolner_Model_Information&)) {
        Xolner_Model_Information probe;
        assign(probe);
        int index = 1;
        while (!probe.logical_at(index)) ++index;
        put(records_.at(2), index, -1);
    }

    /// Changes the word of the real table that `assign` sets.
    void set(void (*assign)(Xolner_Model_Information&, double), double value) {
        constexpr double mark = -123'456.789;
        Xolner_Model_Information probe;
        assign(probe, mark);
        int index = 1;
        while (probe.real_at(index) != mark) ++index;
        std::memcpy(&records_.at(3).at(sizeof value * (index - 1)), &value, sizeof value);
    }

    /// Changes element k of an integer vector.
    void set(std::string_view vector, int k, int value) {
        const std::size_t header = find(vector);
        put(records_.at(header + 1 + (k - 1) / 750), (k - 1) % 750 + 1, value);
    }

    /// Changes element k of a real vector of at most 750 elements.
    void set_real(std::string_view vector, int k, double value) {
        std::memcpy(&records_.at(find(vector) + 1).at(sizeof value * (k - 1)), &value, sizeof value);
    }

    /// Element k of a real vector of at most 750 elements.
    double get_real(std::string_view vector, int k) const {
        double value = 0.0;
        std::memcpy(&value, &records_.at(find(vector) + 1).at(sizeof value * (k - 1)), sizeof value);
        return value;
    }

    /// Element k of an integer vector.
    int get(std::string_view vector, int k) const {
        const std::size_t header = find(vector);
        int value = 0;
        std::memcpy(&value, &records_.at(header + 1 + (k - 1) / 750).at(4 * ((k - 1) % 750)), 4);
        return value;
    }

    /// The length of a vector.
    int length(std::string_view vector) const {
        int length = 0;
        std::memcpy(&length, &records_.at(find(vector)).at(4), 4);
        return length;
    }

    /// Leaves a vector of at most 750 elements out of the file.
    void drop(std::string_view vector) {
        const auto header = static_cast<std::ptrdiff_t>(find(vector));
        records_.erase(records_.begin() + header, records_.begin() + header + 2);
    }

    /// Drops the last element of a real vector of at most 750 elements.
    void shorten(std::string_view vector) {
        const std::size_t header = find(vector);
        int length = 0;
        std::memcpy(&length, &records_[header][4], 4);
        put(records_[header], 2, length - 1);
        records_[header + 1].resize(records_[header + 1].size() - sizeof(double));
    }

    std::span<const std::string> records() const { return records_; }

private:
    std::size_t find(std::string_view vector) const {
        for (std::size_t r = 4; r < records_.size(); ++r) {
            if (records_[r].size() == 8 && records_[r].starts_with(vector)) return r;
        }
        ADD_FAILURE() << vector << " is not in the file";
        return 0;
    }

    static void put(std::string& record, int k, int value) { std::memcpy(&record.at(4 * (k - 1)), &value, 4); }

    std::vector<std::string> records_;
};

/// Restarts the model from a copy of the sound file spoilt in one way: the file is to be refused, with the flaw named.
void expect_refused(Model model, const std::string& sound, const char* flaw,
                    const std::function<void(Record_List&)>& spoil) {
    Record_List records(sound);
    spoil(records);
    const Scratch_File spoilt(records.bytes());
    model.save_file = spoilt.name;
    const Result result = solve(model);
    EXPECT_TRUE(result.reports.empty()) << flaw;
    EXPECT_TRUE(result.log.contains(flaw) && result.log.contains("do not fit")) << flaw << result.log.text();
}

TEST(SaveRestart, AFileWhoseContentsLeadOutsideTheModelIsRefused) {
    const Scratch_File file("");
    Model model = classic_problem("hs113").model;
    model.save_file = file.name;
    model.options_file = "LFITER 6\nINPUT\nOPTIMIZE\nSAVE\nEXIT";
    solve(model);
    const std::string sound = contents_of(file.name);
    model.options_file = "LFITER 2\nINPUT\nOPTIMIZE\nSAVE\nEXIT";
    solve(model);
    const std::string sooner = contents_of(file.name);
    const int n = static_cast<int>(model.variables.size()), m = static_cast<int>(model.rows.size());

    using Records = Record_List;
    // The column and the row of U at the last step, emptied with a start outside the file: the solves divide by the
    // first element of each whatever its length, and a resumed solve reaches them before it factorizes again (the row,
    // in the file saved sooner, in its scan for small pivots).
    const Records saved(sound), saved_sooner(sooner);
    const int last_step = saved.get([](auto& XMI, int v) { XMI.LJNROW = v; });
    ASSERT_GT(last_step, saved.get([](auto& XMI, int v) { XMI.LKNPRE = v; }));
    const int u_room = saved.length("IR  "), column = saved.get("CNTO", last_step);
    const int u_room_sooner = saved_sooner.length("IR  "), row = saved_sooner.get("RNTO", last_step);
    const auto starts_at = [&](const char* kind, int index, int start) {
        return std::string(kind) + " " + std::to_string(index) + " of U, which step " + std::to_string(last_step) +
               " solves, starts at " + std::to_string(start) + ",";
    };
    const std::string column_before = starts_at("Column", column, 0),
                      column_beyond = starts_at("Column", column, u_room + 1);
    const auto emptied = [](const char* length, const char* start, int index, int value) {
        return [=](Records& records) {
            records.set(length, index, 0);
            records.set(start, index, value);
        };
    };
    const struct {
        const char* flaw;
        std::function<void(Records&)> spoil;
    } cases[] = {
        {"LJSTAT = 77", [](Records& records) { records.set([](auto& XMI, int v) { XMI.LJSTAT = State{v}; }, 77); }},
        {"LJOBJC = ", [&](Records& records) { records.set([](auto& XMI, int v) { XMI.LJOBJC = v; }, n + m + 1); }},
        {"LKNSUP = ", [&](Records& records) { records.set([](auto& XMI, int v) { XMI.LKNSUP = v; }, n + 1); }},
        {"LJOSTR = 0", [](Records& records) { records.set([](auto& XMI, int v) { XMI.LJOSTR = v; }, 0); }},
        {"LKNSUP = ", [](Records& records) { records.set([](auto& XMI, int v) { XMI.LKNNFX = v; }, 0); }},
        {"LKLFIL = ", [](Records& records) { records.set([](auto& XMI, int v) { XMI.LKLFIL = v; }, 1 << 30); }},
        {"Element 2 of RNUM", [&](Records& records) { records.set("RNUM", 2, m + 1); }},
        {"Start 2 of STCL", [](Records& records) { records.set("STCL", 2, 0); }},
        {"rows' copy", [](Records& records) { records.set("LJNR", 1, 2); }},
        {"Element 1 of RLEN", [](Records& records) { records.set("RLEN", 1, 1 << 30); }},
        {"Element 1 of LPIV", [](Records& records) { records.set("LPIV", 1, 0); }},
        {"Element 3 of RWCL", [](Records& records) { records.set("RWCL", 3, 0); }},
        {"Element 1 of CFNB", [](Records& records) { records.set("CFNB", 1, 1000); }},
        {"weighted objective", [](Records& records) { records.set([](auto& XMI) { XMI.LSDWGT = true; }); }},
        {"UM has", [](Records& records) { records.shorten("UM  "); }},
        {"RGLD is missing",  // the main loop goes on from its checkpoint, square system or not
         [](Records& records) {
             records.set([](auto& XMI) { XMI.LSSQRS = true; });
             records.drop("RGLD");
         }},
        {"XMAX has", [](Records& records) { records.shorten("XMAX"); }},
        {column_before.c_str(), emptied("CLEN", "CSTR", column, 0)},
        {column_beyond.c_str(), emptied("CLEN", "CSTR", column, u_room + 1)},
    };
    model.options_file = "RESTART\nSET LFITER 100\nOPTIMIZE\nOUTPUT\nEXIT";
    for (const auto& [flaw, spoil] : cases) expect_refused(model, sound, flaw, spoil);
    for (const int start : {0, u_room_sooner + 1}) {
        expect_refused(model, sooner, starts_at("Row", row, start).c_str(), emptied("RLEN", "RSTR", row, start));
    }
}

/// Saves a solve stopped after this many iterations.
std::string file_saved_after(Model model, int iterations) {
    const Scratch_File file("");
    model.save_file = file.name;
    model.options_file = "LFITER " + std::to_string(iterations) + "\nINPUT\nOPTIMIZE\nSAVE\nEXIT";
    solve(model);
    return contents_of(file.name);
}

TEST(SaveRestart, EveryFileOfAStoppedSolveIsAcceptedAndGoesOnToTheOptimum) {
    std::vector<Classic_Problem> problems = classic_problems();
    for (Classic_Problem& problem : varied_problems()) problems.push_back(std::move(problem));
    for (const Classic_Problem& problem : problems) {
        for (const int iterations : {0, 1, 2, 3, 6, 15, 1000}) {
            SCOPED_TRACE(testing::Message() << problem.name << " after " << iterations);
            const Scratch_File file(file_saved_after(problem.model, iterations));
            Model model = problem.model;
            model.save_file = file.name;
            model.options_file = "RESTART\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT";
            const Result result = solve(model);
            EXPECT_FALSE(result.log.contains("do not fit")) << result.log.text();
            if (result.log.contains("is illegal")) continue;  // the solve had ended
            EXPECT_NEAR(result.objective, problem.optimum, 1e-6 * std::max(1.0, std::abs(problem.optimum)));
        }
    }
}

/// Restarts `model` from its save file in a new solve, before any OPTIMIZE, and requires the report to give the
/// statuses of `ended`, the solve that wrote the file.
void expect_restart_to_report_as(Model& model, const Result& ended) {
    model.options_file = "RESTART\nOUTPUT\nEXIT";
    const Result restarted = solve(model);
    ASSERT_EQ(restarted.reports.size(), 1u) << restarted.log.text();
    EXPECT_EQ(restarted.model_status, ended.model_status) << restarted.log.text();
    EXPECT_EQ(restarted.solver_status, ended.solver_status);
}

// A solve stopped on the iteration limit in any phase and saved reports, after RESTART in a new solve and before any
// OPTIMIZE, what it reported itself: model status 7 only where the point satisfies every row and bound in the caller's
// units, on the crossing model.
TEST(SaveRestart, AStoppedSolveIsReportedAfterRestartAsItReportedItself) {
    Model model = crossing_model();
    std::set<int> statuses;
    for (int iterations = 0; iterations <= 20; ++iterations) {
        SCOPED_TRACE(testing::Message() << "after " << iterations);
        const Scratch_File file("");
        model.save_file = file.name;
        model.options_file = "LFITER " + std::to_string(iterations) + "\nINPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT";
        const Result stopped = solve(model);
        if (stopped.solver_status != XOI_SOLVER_ITERATION_LIMIT) continue;  // the solve had ended
        expect_restart_to_report_as(model, stopped);
        statuses.insert(stopped.model_status);
    }
    EXPECT_EQ(statuses, (std::set<int>{XOI_MODEL_INTERMEDIATE_INFEASIBLE, XOI_MODEL_INTERMEDIATE_FEASIBLE}));
}

// An ending on the limit RTMAXV where no variable can be unbounded is reported as a stop at a feasible point: every
// variable boxed, or, unscaled, a row's slack at the true infinity while its variable is still inside its bounds.
// Without the upper bound the same row runs away and the model is unbounded. Where a row misses at the limit, the
// ending is a stop at a point that does not satisfy the model. After RESTART in a new solve, before any OPTIMIZE, each
// is reported as the solve reported it, whether the file was saved before OUTPUT or after it.
TEST(SaveRestart, AnEndingOnTheLimitIsReportedAfterRestartAsItReportedItself) {
    struct Case {
        const char* name;
        bool scaled;
        void (*build)(Model&);
    };
    const Case cases[] = {
        {"every variable boxed, one bound just below the limit", true,
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 99999.9999), y = m.add_variable(0.0, 0.5, 1.0);
             m.add_row(x + y <= 2e5);
             m.maximize(x + square(y));
         }},
        {"1e26 x >= 1", false,
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 99999.0);
             m.add_row(1e26 * x >= 1.0);
             m.add_row(m.add_variable() == 0.0);
             m.maximize(2.0 * x);
         }},
        {"2 x^6 >= 1", false,
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 99999.0);
             m.add_row(2.0 * pow(x, 6.0) >= 1.0);
             m.add_row(m.add_variable() == 0.0);
             m.maximize(2.0 * x);
         }},
        {"2 x^6 >= 1, x unbounded", false,
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0);
             m.add_row(2.0 * pow(x, 6.0) >= 1.0);
             m.add_row(m.add_variable() == 0.0);
             m.maximize(2.0 * x);
         }},
        // x reaches the limit while a row that levels off misses by 1e-5 in the caller's units: not unbounded.
        {"a row that misses at the limit", true,
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 1.0);
             m.add_row(1e6 * x + 1e-9 * square(x) <= -1.0);
             const Formula shifted = x + 20.0;
             m.add_row(1e-3 * shifted / sqrt(square(shifted) + 1.0) >= -1e-3 + 1e-5);
             m.minimize(x);
         }},
        // The objective row has no limits of the caller's, and the point satisfies the model.
        {"an objective beyond the true infinity", true,
         [](Model& m) {
             const Formula x = m.add_variable(-10.0, 5.0, 10.0);
             m.minimize(2e30 + square(x));
         }},
        // The search for a feasible point ends stationary where the row misses by less than RTNWTR, with z at the
        // limit.
        {"a bound just below the limit before a feasible point", false,
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 2.0), y = m.add_variable(0.0, 1.0, 2.0);
             const Formula z = m.add_variable(0.0, 99999.9999, 99999.9999);
             m.add_row(x + y <= -1e-7);
             m.minimize(square(x - y) - z);
         }},
    };
    std::set<int> statuses;
    for (const Case& c : cases) {
        for (const char* program : {"INPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT", "INPUT\nOPTIMIZE\nOUTPUT\nSAVE\nEXIT"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << program);
            Model model;
            model.options = {{"RTMAXV", 1e5}, {"RTMAXJ", 1e30}};
            if (!c.scaled) model.options.push_back({"LSSCAL", false});
            c.build(model);
            const Scratch_File file("");
            model.save_file = file.name;
            model.options_file = program;
            const Result ended = solve(model);
            ASSERT_EQ(ended.reports.size(), 1u) << ended.log.text();
            expect_restart_to_report_as(model, ended);
            statuses.insert(ended.model_status);
        }
    }
    EXPECT_EQ(statuses,
              (std::set<int>{XOI_MODEL_UNBOUNDED, XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_MODEL_INTERMEDIATE_INFEASIBLE}));
}

// The first row misses by 2 c in the caller's units: where that is below RTNWTR the solve that ends as infeasible stops
// at a feasible point, and says so, and after RESTART it says the same, whether the file was saved before OUTPUT or
// after it.
TEST(SaveRestart, AnInfeasibleEndingIsReportedAfterRestartAsItReportedItself) {
    const struct {
        double coefficient;
        int model_status;
    } cases[] = {{1e-7, XOI_MODEL_INTERMEDIATE_FEASIBLE}, {1e-3, XOI_MODEL_LOCALLY_INFEASIBLE}};
    for (const auto& c : cases) {
        for (const char* program : {"INPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT", "INPUT\nOPTIMIZE\nOUTPUT\nSAVE\nEXIT"}) {
            SCOPED_TRACE(testing::Message() << c.coefficient << ", " << program);
            Model model;
            const Formula x = model.add_variable(0.0, 0.5, 1.0), y = model.add_variable(0.0, 0.5, 1.0);
            model.add_row(c.coefficient * (x + y) == 4.0 * c.coefficient);
            model.add_row(x * y <= 0.5);
            model.minimize(square(x - y));
            const Scratch_File file("");
            model.save_file = file.name;
            model.options_file = program;
            const Result ended = solve(model);
            ASSERT_EQ(ended.model_status, c.model_status) << ended.log.text();
            expect_restart_to_report_as(model, ended);
        }
    }
}

// exp(x) + exp(y) = 3 beside a quadratic objective. With `off` the row's values stay 1e-10 from its right-hand side,
// which misses RTNWTR 1e-11 in the caller's units; with `uphill` the objective's derivatives come with the wrong sign.
void build_row_held_off(Model& model, bool off, bool uphill) {
    const Formula x = model.add_variable(-infinity, 1.0), y = model.add_variable(-infinity, 1.0);
    const int row = model.add_row(exp(x) + exp(y) == 3.0) + model.base;  // as the callback numbers it
    model.minimize(square(x) + square(y - 2.0) + x * y);
    model.after_fdeval = [=](Evaluation_Call& call) {
        if (call.mode == XOI_EVALUATE_DERIVATIVES) {
            if (uphill && call.row != row) {
                for (int k = 0; k < call.column_count; ++k) call.jacobian[k] = -call.jacobian[k];
            }
        } else if (off && call.row == row) {
            call.g += std::copysign(1e-10, call.g - 3.0);
        }
    };
    model.options = {{"RTNWTR", 1e-11}};
}

// 1e8 x^2 = 2e8 and x - y = 0, from x = 1.5 and y = 0.5: a recursive model.
void build_recursive_row_held_off(Model& model) {
    const Formula x = model.add_variable(-infinity, 1.5), y = model.add_variable(-infinity, 0.5);
    model.add_row(1e8 * square(x) == 2e8);
    model.add_row(x - y == 0.0);
}

// The stops of the search for an optimum that are no verdict on the point, each where a row misses RTNWTR in the
// caller's units and, where it can be reached, where the rows hold:
// - at minimal tolerances short of the Newton tolerance: the row 1e-10 off, at its optimum; x^7 + y >= 1 with
//   x <= 1e5, whose terms grow beyond what the Newton steps can hold;
// - without a change in the objective at minimal tolerances, with the objective's derivatives of the wrong sign;
// - convergence too slow, where two equations whose scale factors make a small residual large stop after three
//   iterations without a change in the objective;
// - convergence too slow in a recursive model, declared either way, whose presolve leaves a large row beyond RTNWTR
//   with a basis and no factors;
// - a square system that fails a test of its structure where its rows hold;
// - a derivative beyond RTMAXJ, and function errors at trial points, each at a point that satisfies the rows; and the
//   errors again where every evaluation that tests the point fails too, so that the residuals kept are not its own.
// After RESTART each is reported as the solve reported it, whether the file was saved before OUTPUT or after it.
TEST(SaveRestart, AStopShortOfAnOptimumIsReportedAfterRestartAsItReportedItself) {
    constexpr const char* newton = "by more than the Newton tolerance in the units of the solver.";
    constexpr const char* no_change = "there is no change in objective although the reduced";
    constexpr const char* recursive_too_slow = "Infeasible solution to square system. Convergence too slow.";
    const struct {
        const char* name;
        void (*build)(Model&);
        int model_status;
        const char* ending;  // in the closing lines
        int solver_status = XOI_SOLVER_TERMINATED;
    } cases[] = {
        {"short of the Newton tolerance, a row 1e-10 off", [](Model& m) { build_row_held_off(m, true, false); },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, newton},
        {"short of the Newton tolerance, x^7 + y >= 1",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 1.0, 1e5), y = m.add_variable(0.0, 0.5, 1.0);
             m.add_row(pow(x, 7.0) + y >= 1.0);
             m.maximize(x);
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, newton},
        {"no change in the objective, a row 1e-10 off", [](Model& m) { build_row_held_off(m, true, true); },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, no_change},
        {"no change in the objective", [](Model& m) { build_row_held_off(m, false, true); },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, no_change},
        {"convergence too slow",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 0.0), y = m.add_variable(-infinity, 1.0);
             m.add_row(1e4 * (x * y) == 1.0);
             m.add_row(exp(-x) + exp(-y) == 1.0001);
             m.options = {{"LFNICR", 3}};
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, "Feasible solution. Convergence too slow"},
        {"a recursive model that misses, declared as such",
         [](Model& m) {
             build_recursive_row_held_off(m);
             m.set(XOIDEF_SQUARE, 2);
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, recursive_too_slow},
        {"a recursive model that misses, by LSTRIA",
         [](Model& m) {
             build_recursive_row_held_off(m);
             m.options = {{"LSTRIA", true}};
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, recursive_too_slow},
        {"a square system whose Jacobian is singular at a point that satisfies its rows",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 1.0), y = m.add_variable(-infinity, 1.0);
             m.add_row(x * y == 1.0);
             m.add_row(2.0 * (x * y) == 2.0);
             m.set(XOIDEF_SQUARE, 1);
         },
         XOI_MODEL_SOLVED_SINGULAR, "Pivot too small", XOI_SOLVER_NORMAL},
        {"a derivative beyond RTMAXJ at a point that satisfies the row",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 1.0), y = m.add_variable(-infinity, 1.0);
             m.add_row(exp(y) - x == 0.0);
             m.minimize(-x);
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, "A derivative is too large"},
        {"errors at trial points beyond a feasible point",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 2.0), y = m.add_variable(0.5, 1.0);
             m.minimize(square(x - 9.0) + square(y - 9.0));
             m.after_fdeval = [](Evaluation_Call& call) { call.error_count += call.x[0] > 3.0; };
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, "rror", XOI_SOLVER_EVALUATION_LIMIT},
        {"the same, where the rows cannot be evaluated to test the point",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 2.0), y = m.add_variable(0.5, 1.0);
             m.minimize(square(x - 9.0) + square(y - 9.0));
             m.after_fdeval = [](Evaluation_Call& call) { call.error_count += call.x[0] > 3.0 || call.ignore_errors; };
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, "rror", XOI_SOLVER_EVALUATION_LIMIT},
    };
    for (const auto& c : cases) {
        for (const char* program : {"INPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT", "INPUT\nOPTIMIZE\nOUTPUT\nSAVE\nEXIT"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << program);
            Model model;
            c.build(model);
            const Scratch_File file("");
            model.save_file = file.name;
            model.options_file = program;
            const Result ended = solve(model);
            ASSERT_EQ(ended.model_status, c.model_status) << ended.log.text();
            ASSERT_EQ(ended.solver_status, c.solver_status);
            ASSERT_TRUE(ended.log.contains(c.ending)) << ended.log.text();
            expect_restart_to_report_as(model, ended);
        }
    }
}

// Unscaled, x runs away along 2 x^6 >= 1 beside a free variable held at 0 by its row: the model is solved, ends
// unbounded, and is saved to `file`.
void save_an_unbounded_ending(Model& model, const Scratch_File& file) {
    model.options = {{"RTMAXV", 1e5}, {"RTMAXJ", 1e30}, {"LSSCAL", false}};
    const Formula x = model.add_variable(0.0, 1.0);
    model.add_row(2.0 * pow(x, 6.0) >= 1.0);
    model.add_row(model.add_variable() == 0.0);
    model.maximize(2.0 * x);
    model.save_file = file.name;
    model.options_file = "INPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT";
    ASSERT_EQ(solve(model).model_status, XOI_MODEL_UNBOUNDED);
}

// RESTART of such an ending solves with the factors of the basis to see whether a slack runs away. A file whose column
// of L starts beyond the elements in use, where the row numbers are not known to be sound, is refused before that; so
// is one whose row or column of U holds the index 0 of a free slot, where a solve would reach the word before its
// vector.
TEST(SaveRestart, AFileWhoseFactorLeadsPastItsElementsInUseIsRefused) {
    Model model;
    const Scratch_File file("");
    ASSERT_NO_FATAL_FAILURE(save_an_unbounded_ending(model, file));
    model.options_file = "RESTART\nOUTPUT\nEXIT";
    const struct {
        const char* flaw;
        std::function<void(Record_List&)> spoil;
    } cases[] = {
        {"Element 2 of LSOR",
         [](Record_List& records) {
             ASSERT_EQ(records.get([](auto& XMI, int v) { XMI.LKLFIL = v; }), 0);
             records.set([](auto& XMI, int v) { XMI.LKLORG = v; }, 1);
             records.set("LSOR", 2, 2);
             records.set("LROW", 1, 1 << 28);
             records.set("LPIV", 1, 1);
         }},
        {"of IR, 0,",
         [](Record_List& records) {
             ASSERT_GE(records.get("CLEN", 1), 1);
             records.set("IR  ", records.get("CSTR", 1) + records.get("CLEN", 1) - 1, 0);
         }},
        {"of IC, 0,",
         [](Record_List& records) {
             ASSERT_GE(records.get("RLEN", 1), 1);
             records.set("IC  ", records.get("RSTR", 1) + records.get("RLEN", 1) - 1, 0);
         }},
    };
    for (const auto& [flaw, spoil] : cases) expect_refused(model, contents_of(file.name), flaw, spoil);
}

// A factorization that the line search asks for may give up at a singular basis, and a SAVE then writes the work files
// that it left, whose pivoted columns are empty. Such a file is sound: RESTART accepts it, and its ending rests no
// verdict on those factors (the point is judged, as where nothing is shown unbounded). The give-up is made at the
// unbounded ending of the model above, with x's column made singular for one factorization and then given its values
// back.
TEST(SaveRestart, AFileOfAFactorizationThatGaveUpIsAcceptedAndClaimsNothing) {
    Model model;
    const Scratch_File file("");
    ASSERT_NO_FATAL_FAILURE(save_an_unbounded_ending(model, file));
    Loaded_Model loaded(model);
    auto& XMI = loaded.XMI;
    Xolner(XMI);
    ASSERT_EQ(XMI.LJSTAT, State::unbounded) << loaded.log().text();
    ASSERT_TRUE(is_basic(XMI, 1)) << "x is to be basic";
    loaded.give_up_factorization(1);
    ASSERT_FALSE(XMI.failed()) << loaded.log().text();
    ASSERT_FALSE(factors_are_whole(XMI));
    int empty_columns = 0;
    for (int step = XMI.LKNPRE + 1; step <= XMI.LJNROW; ++step) empty_columns += XMI.CLEN(XMI.CNTO(step)) == 0 ? 1 : 0;
    ASSERT_GE(empty_columns, 1) << "a step that the solves solve is to have an empty column";
    Xosave(XMI);
    ASSERT_FALSE(XMI.failed()) << loaded.log().text();

    model.options_file = "RESTART\nOUTPUT\nEXIT";
    const Result restarted = solve(model);
    EXPECT_EQ(restarted.code, 0) << restarted.log.text();
    EXPECT_EQ(restarted.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << restarted.log.text();
    EXPECT_EQ(restarted.solver_status, XOI_SOLVER_TERMINATED);
}

// Three words that the endings weigh live outside the work array: the objective when phase 2 began, whether the last
// line search reached the limit without the fall that its slope promised, and whether the rows at the limit held only
// within the rounding of their nonlinear terms. The file keeps them, so that RESTART in a new solve judges and resumes
// as the solve that saved them would; a file without them, as older builds write, is read as one of a solve before
// phase 2, whatever the restarting solve held.
TEST(SaveRestart, TheWordsOfTheMainLoopThatTheEndingsWeighAreKept) {
    const Scratch_File file("");
    Solve saver(file.name);
    saver.set_up_state(3);
    saver.XMI.main_loop.objective_at_phase_2_start = -2.5;
    saver.XMI.main_loop.limit_without_fall = true;
    saver.XMI.main_loop.held_within_nonlinear_terms = true;
    saver.XMI.LOXORP = 1;  // the records of the words are traced as the vectors' are
    Xosave(saver.XMI);
    Solve restarter(file.name);
    Xorest(restarter.XMI);
    ASSERT_EQ(restarter.XMI.LBRANCH, branch::normal) << restarter.log().text();
    EXPECT_EQ(restarter.XMI.main_loop.objective_at_phase_2_start, -2.5);
    EXPECT_TRUE(restarter.XMI.main_loop.limit_without_fall);
    EXPECT_TRUE(restarter.XMI.main_loop.held_within_nonlinear_terms);
    for (const auto& [name, length] : {std::pair{"UPDT", "4"}, std::pair{"THCR", "3"}}) {
        const std::string traced = std::string("Vector ") + name + " with length";
        EXPECT_TRUE(saver.log().contains(traced + "       " + length + " is saved on unit")) << saver.log().text();
        EXPECT_TRUE(restarter.log().contains(traced + "      " + length + " is restored from unit"))
            << restarter.log().text();
    }

    Record_List records(contents_of(file.name));
    records.drop("UPDT");
    records.drop("THCR");
    const Scratch_File older(records.bytes());
    Solve same(older.name);
    same.XMI.main_loop.objective_at_phase_2_start = 7.0;
    same.XMI.main_loop.limit_without_fall = true;
    same.XMI.main_loop.held_within_nonlinear_terms = true;
    Xorest(same.XMI);
    ASSERT_EQ(same.XMI.LBRANCH, branch::normal) << same.log().text();
    EXPECT_TRUE(std::isnan(same.XMI.main_loop.objective_at_phase_2_start));
    EXPECT_FALSE(same.XMI.main_loop.limit_without_fall);
    EXPECT_FALSE(same.XMI.main_loop.held_within_nonlinear_terms);

    // A build that does not know the words keeps them as a vector, and saves them again with a state that has moved
    // on: they describe an earlier state then, and are not taken.
    for (const auto& move_on : std::initializer_list<std::function<void(Record_List&)>>{
             [](Record_List& moved) { moved.set([](auto& XMI, int v) { XMI.LKITER = v; }, 4); },
             [](Record_List& moved) { moved.set([](auto& XMI, double v) { XMI.RVOBJO = v; }, 0.5); },
         }) {
        Record_List moved(contents_of(file.name));
        move_on(moved);
        const Scratch_File later(moved.bytes());
        Solve resumed(later.name);
        Xorest(resumed.XMI);
        ASSERT_EQ(resumed.XMI.LBRANCH, branch::normal) << resumed.log().text();
        EXPECT_TRUE(std::isnan(resumed.XMI.main_loop.objective_at_phase_2_start));
        EXPECT_FALSE(resumed.XMI.main_loop.limit_without_fall);
        EXPECT_FALSE(resumed.XMI.main_loop.held_within_nonlinear_terms);
    }

    // A file that is refused, here because its vectors do not fit, leaves the running solve's words as they were.
    Solve large(file.name);
    large.set_up_state(1600);
    large.XMI.main_loop = saver.XMI.main_loop;
    Xosave(large.XMI);
    Solve small(file.name, 100);
    small.XMI.main_loop.objective_at_phase_2_start = 7.0;
    small.XMI.main_loop.limit_without_fall = true;
    small.XMI.main_loop.held_within_nonlinear_terms = true;
    Xorest(small.XMI);
    ASSERT_TRUE(small.restart_failed() && is_logged(small.log(), Message::no_memory_for_restart));
    EXPECT_EQ(small.XMI.main_loop.objective_at_phase_2_start, 7.0);
    EXPECT_TRUE(small.XMI.main_loop.limit_without_fall);
    EXPECT_TRUE(small.XMI.main_loop.held_within_nonlinear_terms);
}

// The unbounded ending of the model above, saved, says after RESTART what the solve would have said had its last line
// search reached the limit without its fall: the point is judged, and holds.
TEST(SaveRestart, AnEndingOnTheLimitWithoutItsFallIsJudgedAfterRestart) {
    Model model;
    const Scratch_File file("");
    ASSERT_NO_FATAL_FAILURE(save_an_unbounded_ending(model, file));
    Record_List records(contents_of(file.name));
    ASSERT_EQ(records.get_real("UPDT", 1), 0.0);
    records.set_real("UPDT", 1, 1.0);
    const Scratch_File without_fall(records.bytes());
    model.save_file = without_fall.name;
    model.options_file = "RESTART\nOUTPUT\nEXIT";
    const Result restarted = solve(model);
    EXPECT_EQ(restarted.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << restarted.log.text();
    EXPECT_EQ(restarted.solver_status, XOI_SOLVER_TERMINATED);
}

// The line search comes so close to x = 0, where x log x is undefined, that the bound moves a rounding unit inside; the
// optimum lies at x = exp(-26). A solve saved after that goes on as the uninterrupted one did, with the bound moved and
// known as moved. A file without the marks, as older builds write, is read as that of a solve that moved no bound; a
// mark that no solve writes is refused.
Model a_bound_moved_off_an_undefined_point() {
    Model model;
    const Formula x = model.add_variable(0.0, 1.0, 4.0);
    const Formula y = model.add_variable();
    model.add_row(x + y + 0.1 * square(y) <= 1.0);
    model.minimize(x * log(x) + 25.0 * x - y);
    return model;
}

TEST(SaveRestart, ABoundMovedOffAnUndefinedPointStaysMovedAndKnownAsSuch) {
    const Model model = a_bound_moved_off_an_undefined_point();
    const Result plain = solve(model);
    ASSERT_EQ(plain.model_status, XOI_MODEL_LOCALLY_OPTIMAL);
    const auto restart = [&model](const std::string& contents) {
        const Scratch_File file(contents);
        Model restarting = model;
        restarting.save_file = file.name;
        restarting.options_file = "RESTART\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT";
        return solve(restarting);
    };
    for (const int iterations : {3, 6, 9}) {
        SCOPED_TRACE(iterations);
        const std::string saved = file_saved_after(model, iterations);
        Record_List records(saved);
        ASSERT_TRUE(records.holds("CCC "));
        const Result restarted = restart(saved);
        EXPECT_EQ(restarted.model_status, plain.model_status) << restarted.log.text();
        EXPECT_EQ(restarted.iterations, plain.iterations);
        EXPECT_EQ(restarted.objective, plain.objective);

        Record_List older = records;
        older.drop("CCC ");
        const Result without = restart(older.bytes());
        EXPECT_EQ(without.code, 0);
        EXPECT_FALSE(without.reports.empty()) << without.log.text();

        records.set("CCC ", 1, 16);
        const Result damaged = restart(records.bytes());
        EXPECT_EQ(damaged.code, XOI_ERROR_SYSTEM);
        EXPECT_TRUE(damaged.log.contains("1301")) << damaged.log.text();
    }
}

// The marks of the moved bounds and the main loop's words are kept outside the work array, and saved and restored under
// the names of vectors: at LOXORP 1 and more their records are traced as the vectors' are, and at 2 printed. The
// traces change nothing in the file but the print level in the tables.
TEST(SaveRestart, TheWordsKeptOutsideTheWorkArrayAreTracedAsTheVectorsAre) {
    Model model = a_bound_moved_off_an_undefined_point();
    const Scratch_File quiet_file(""), traced_file("");
    model.save_file = quiet_file.name;
    model.options_file = "LFITER 6\nINPUT\nOPTIMIZE\nSAVE\nEXIT";
    solve(model);
    model.save_file = traced_file.name;
    model.options_file = "LOXORP 2\nLFITER 6\nINPUT\nOPTIMIZE\nSAVE\nEXIT";
    const Result saved = solve(model);
    const Record_List quiet(contents_of(quiet_file.name)), traced(contents_of(traced_file.name));
    ASSERT_TRUE(traced.holds("CCC ") && traced.holds("UPDT"));
    EXPECT_EQ(traced.get([](auto& XMI, int v) { XMI.LOXORP = v; }), 2);
    EXPECT_TRUE(std::ranges::equal(quiet.records().subspan(4), traced.records().subspan(4)));
    model.options_file = "RESTART\nEXIT";
    const Result restored = solve(model);
    for (const auto& [log, done] :
         {std::pair{&saved.log, "saved on unit  15"}, {&restored.log, "restored from unit  15"}}) {
        for (const std::string words : {"Vector CCC  with length", "Vector UPDT with length"}) {
            EXPECT_TRUE(log->contains(words) && log->contains(done)) << words << "\n" << log->text();
        }
        EXPECT_TRUE(log->contains("CCC (    1-    2)") && log->contains("UPDT(    1-    3)")) << log->text();
    }
}

TEST(SaveRestart, TheRestartedSolveKeepsTheLimitsOfItsOwnCaller) {
    const Classic_Problem problem = classic_problem("hs113");
    const int saved_iterations = 3;
    const Scratch_File file(file_saved_after(problem.model, saved_iterations));
    // The count of iterations goes on from the file, as the limit of a second OPTIMIZE counts from the first.
    const struct {
        const char* name;
        std::function<void(Model&)> limit;
        int solver_status, iterations;  // 0 for those of the optimum
    } cases[] = {
        {"none", [](Model&) {}, XOI_SOLVER_NORMAL, 0},
        {"more iterations", [](Model& model) { model.set(XOIDEF_ITLIM, 5); }, XOI_SOLVER_ITERATION_LIMIT, 5},
        {"fewer iterations", [](Model& model) { model.set(XOIDEF_ITLIM, 1); }, XOI_SOLVER_ITERATION_LIMIT,
         saved_iterations},
        {"no time", [](Model& model) { model.set(XOIDEF_RESLIM, 0.0); }, XOI_SOLVER_TIME_LIMIT, saved_iterations},
    };
    for (const auto& [name, limit, solver_status, iterations] : cases) {
        SCOPED_TRACE(name);
        Model model = problem.model;
        model.save_file = file.name;
        model.options_file = "RESTART\nOPTIMIZE\nOUTPUT\nEXIT";
        limit(model);
        const Result result = solve(model);
        ASSERT_EQ(result.reports.size(), 1u) << result.log.text();
        EXPECT_EQ(result.solver_status, solver_status);
        if (iterations > 0) {
            EXPECT_EQ(result.iterations, iterations);
        } else {
            EXPECT_NEAR(result.objective, problem.optimum, 1e-6 * std::abs(problem.optimum));
        }
    }
}

/// Three variables, whose objective couples the two that are named.
Model coupled(int first, int second) {
    Model model;
    const auto x = model.add_variables(3, -10.0, 2.0, 10.0);
    model.add_row(x[0] + x[1] + x[2] >= 1.0);
    Formula objective = 0.5 * x[first] * x[second];
    for (int k = 0; k < 3; ++k) objective = objective + exp(x[k] - k) + square(x[k] + 1.0);
    model.minimize(objective);
    model.second_derivatives = Second_Derivatives::lagrangian;
    return model;
}

TEST(SaveRestart, RestartAsksForTheHessianAgainAndRefusesOneOfAnotherModel) {
    const Model saved = coupled(0, 1);
    const Scratch_File file(file_saved_after(saved, 2));
    const double optimum = solve(saved).objective;

    const auto restart = [&file](Model model) {
        model.save_file = file.name;
        model.options_file = "RESTART\nOPTIMIZE\nOUTPUT\nEXIT";
        return solve(model);
    };
    // The same model, asked for its count and pattern and then for values, in either numbering.
    for (const int base : {1, 0}) {
        Model same_model = saved;
        same_model.base = base;
        const Result same = restart(same_model);
        ASSERT_EQ(same.reports.size(), 1u) << same.log.text();
        EXPECT_NEAR(same.objective, optimum, 1e-9);
        EXPECT_GT(same.calls.at(Callback::lagrangian), 2);
    }

    // A caller that sets its model up again from its own records in Restore, and only then knows its Hessian.
    Model rebuilding = saved;
    const auto restored = std::make_shared<bool>(false);
    rebuilding.on_restore = [restored](int) {
        *restored = true;
        return 0;
    };
    rebuilding.after_lagrangian = [restored](Lagrangian_Call& call) {
        if (!*restored) call.count = -1;
    };
    const Result rebuilt = restart(rebuilding);
    ASSERT_EQ(rebuilt.reports.size(), 1u) << rebuilt.log.text();
    EXPECT_NEAR(rebuilt.objective, optimum, 1e-9);

    // The same model, which now declines: the solve goes on without a Hessian.
    Model declining = saved;
    declining.fail(Callback::lagrangian, -1);
    const Result declined = restart(declining);
    ASSERT_EQ(declined.reports.size(), 1u) << declined.log.text();
    EXPECT_NEAR(declined.objective, optimum, 1e-6);
    EXPECT_EQ(declined.calls.at(Callback::lagrangian), 1);

    // Other models of the same sizes, and a caller that gives no count, or fails at the count or at the pattern.
    Model without_count = saved;
    without_count.after_lagrangian = [](Lagrangian_Call& call) {
        if (call.mode == XOI_HESSIAN_COUNT) call.count = -1;
    };
    Model failing = saved;
    failing.fail(Callback::lagrangian, 6);
    Model failing_at_pattern = saved;
    failing_at_pattern.fail(Callback::lagrangian, 7, 2);
    const struct {
        const char* name;
        Model model;
        Message message;
        Message_Parameters parameters;
    } refusals[] = {
        {"fewer entries", coupled(1, 1), Message::restart_other_hessian_count, {.P3 = 4, .P4 = 3}},
        {"other entries", coupled(1, 2), Message::restart_other_hessian, {.P3 = 2}},
        {"no count", without_count, Message::hessian_count_undefined, {}},
        {"a failure", failing, Message::lagrangian_hessian_failed, {.P3 = 6}},
        {"a failure at the pattern", failing_at_pattern, Message::lagrangian_hessian_failed, {.P3 = 7}},
    };
    for (const auto& [name, model, message, parameters] : refusals) {
        const Result result = restart(model);
        EXPECT_TRUE(result.reports.empty()) << name;
        // RESTART itself stops the solve: nothing is evaluated.
        EXPECT_FALSE(result.calls.contains(Callback::fdeval)) << name;
        EXPECT_TRUE(is_logged(result.log, message, parameters)) << name << result.log.text();
        EXPECT_LE(result.calls.at(Callback::lagrangian), 2) << name;
    }
}

TEST(SaveRestart, AProgramThatGoesOnWithInputAfterARefusalSolvesAsIfNoFileHadBeenRead) {
    const Model saved = coupled(0, 1);
    const std::string sound = file_saved_after(saved, 2);
    Record_List spoilt(sound);
    spoilt.set("RNUM", 1, 0);
    const std::string unfit = spoilt.bytes();
    const struct {
        const char* name;
        Model model;
        const std::string& file;
        Message refusal;
        Message_Parameters parameters;
    } cases[] = {
        {"fewer Hessian entries", coupled(1, 1), sound, Message::restart_other_hessian_count, {.P3 = 4, .P4 = 3}},
        {"other Hessian entries", coupled(1, 2), sound, Message::restart_other_hessian, {.P3 = 2}},
        {"a vector that does not fit", saved, unfit, Message::restart_file_inconsistent, {}},
    };
    for (const auto& [name, model, contents, refusal, parameters] : cases) {
        SCOPED_TRACE(name);
        const Result plain = solve(model);
        const Scratch_File file(contents);
        Model restarting = model;
        restarting.save_file = file.name;
        restarting.options_file =
            "RESTART\nBRANCH * FRESH\nOPTIMIZE\nOUTPUT\nEXIT\nFRESH INPUT\nOPTIMIZE\nOUTPUT\nEXIT";
        const Result fresh = solve(restarting);
        EXPECT_TRUE(is_logged(fresh.log, refusal, parameters));
        EXPECT_EQ(fresh.reports.size(), 1u) << fresh.log.text();
        EXPECT_EQ(fresh.iterations, plain.iterations);
        EXPECT_EQ(fresh.objective, plain.objective);
    }
}

/// A model whose scans of the free list end without a proposal, so that the scan's start runs on past the end.
Classic_Problem free_list_past_its_end() {
    Model model;
    const auto x = model.add_variables(3, -infinity, 2.0);
    model.add_row(square(1.0 + square(x[0])) + square(1.0 + square(x[1])) + square(x[2]) == 5.0);
    model.minimize(log(1.0 + square(x[0])) + log(1.0 + square(x[1])) - x[2]);
    return {"free list", model, 0.0};
}

/// A square system whose inequality the solution violates, so that its Newton steps end in slow progress.
Classic_Problem square_system_in_slow_progress() {
    Model model;
    const auto x = model.add_variables(2, -infinity, 1.0);
    model.rows = {x[0] + x[1] == 2.0, x[0] - x[1] == 0.0, x[0] + x[1] <= 1.0};
    model.set(XOIDEF_SQUARE, 1);
    return {"slow square", model, 0.0};
}

TEST(SaveRestart, AFileAtTheEdgeOfTheFreeListOrWithoutDegeneracyListIsAcceptedAndOneBeyondIsRefused) {
    using Records = Record_List;
    const struct {
        Classic_Problem problem;
        int iterations;
        void (*assign)(Xolner_Model_Information&, int);
        const char* word;
        bool ended;  // in slow progress, so that the restart only reports the point
    } cases[] = {
        // Two scans without a proposal leave the next one's start at twice the free list's length, past its end.
        {free_list_past_its_end(), 7, [](auto& XMI, int v) { XMI.LJLSUP = v; }, "LJLSUP = ", false},
        // A square system keeps no list of degenerate columns.
        {square_system_in_slow_progress(), 1000, [](auto& XMI, int v) { XMI.LJDEGI = v; }, "LJDEGI = ", true},
    };
    for (const auto& [problem, iterations, assign, word, ended] : cases) {
        SCOPED_TRACE(problem.name);
        const std::string sound = file_saved_after(problem.model, iterations);
        Records records(sound);
        const int n = records.get([](auto& XMI, int v) { XMI.LJNSTR = v; });
        const int bound = ended ? 0 : 2 * n;
        ASSERT_EQ(records.get(assign), bound);
        ASSERT_EQ(records.holds("DCOL"), !ended);
        ASSERT_EQ(records.get([](auto& XMI, int v) { XMI.LJSTAT = State{v}; }) == int(State::slow_progress), ended);

        Model model = problem.model;
        model.options_file = ended ? "RESTART\nOUTPUT\nEXIT" : "RESTART\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT";
        const Scratch_File file(sound);
        model.save_file = file.name;
        const Result restarted = solve(model);
        EXPECT_FALSE(restarted.log.contains("do not fit")) << restarted.log.text();
        EXPECT_FALSE(restarted.reports.empty()) << restarted.log.text();
        EXPECT_NEAR(restarted.objective, solve(problem.model).objective, 1e-9);

        records.set(assign, bound + 1);
        const Scratch_File spoilt(records.bytes());
        model.save_file = spoilt.name;
        const Result refused = solve(model);
        EXPECT_TRUE(refused.reports.empty());
        EXPECT_TRUE(refused.log.contains(word + std::to_string(bound + 1)) && refused.log.contains("do not fit"))
            << refused.log.text();
    }
}

TEST(SaveRestart, AFileWhosePresolvedPivotsOrToleranceFactorDoNotHoldIsRefused) {
    const Classic_Problem staged = varied_problems().front();
    const std::string sound = file_saved_after(staged.model, 6);
    // Stopped in the search for a feasible point, which goes on from its first basis.
    const std::string feasibility_search = file_saved_after(staged.model, 2);
    using Records = Record_List;
    const auto swap_fixed_rows = [](Records& records) {
        const int third = records.get("RNTO", 3), fourth = records.get("RNTO", 4);
        records.set("RNTO", 3, fourth);
        records.set("RNTO", 4, third);
        records.set("ROTN", fourth, 3);
        records.set("ROTN", third, 4);
    };
    const struct {
        const char* flaw;
        std::function<void(Records&)> spoil;
        const std::string* file = nullptr;  // the sound file when none is named
    } cases[] = {
        {"in RNTO", [](Records& records) { records.set("RNTO", 2, records.get("RNTO", 1)); }},
        {"is not its fixed step", [](Records& records) { records.set("ROTN", records.get("RNTO", 1), 2); }},
        {"Element 3 of CBTO", [](Records& records) { records.set("CBTO", 3, 0); }},
        {"is not a basic variable of its own",
         [](Records& records) { records.set("CBTO", 2, records.get("CBTO", 1)); }},
        {"Column 1 of L",
         [](Records& records) {
             records.set("LSOR", 2, records.get("LSOR", 2) - records.get("LSOR", 1));
             records.set("LSOR", 1, 0);
         }},
        {"is no singleton", swap_fixed_rows},
        // A tolerance below 0 would have the tightening of the point run for ever; a huge one takes any point.
        {"RTNWAF = -1.0", [](Records& records) { records.set([](auto& XMI, double v) { XMI.RTNWAF = v; }, -1.0); }},
        {"RTNWAF = 1.0", [](Records& records) { records.set([](auto& XMI, double v) { XMI.RTNWAF = v; }, 1e300); }},
        {"Element 3 of RWCL", [](Records& records) { records.set("RWCL", 3, 262148); }, &feasibility_search},
        {"Element 1 of LPIV", [](Records& records) { records.set("LPIV", 1, 0); }, &feasibility_search},
        // A scale factor at or below 0, which turns the units of its row around or divides by zero.
        {"Element 11 of CSCL", [](Records& records) { records.set_real("CSCL", 11, -1.0); }},
        {"Element 2 of CSCL", [](Records& records) { records.set_real("CSCL", 2, 0.0); }},
    };
    Model model = staged.model;
    model.options_file = "RESTART\nSET LFITER 100\nOPTIMIZE\nOUTPUT\nEXIT";
    for (const auto& [flaw, spoil, file] : cases) expect_refused(model, file ? *file : sound, flaw, spoil);
}

TEST(SaveRestart, RestartReportsWhyItCannotGoOn) {
    const Scratch_File file("");
    Solve saver(file.name);
    saver.set_up_state(1600);
    Xosave(saver.XMI);

    Solve missing(file.name + ".absent");
    Xorest(missing.XMI);
    EXPECT_TRUE(missing.restart_failed() && missing.log().contains("Restart file not found"));

    Solve small(file.name, 100);
    Xorest(small.XMI);
    EXPECT_TRUE(small.restart_failed());
    EXPECT_TRUE(is_logged(small.log(), Message::no_memory_for_restart));

    Solve occupied(file.name);
    occupied.define(occupied.XMI.XSOL, {4.0, 5.0, 6.0});
    Xorest(occupied.XMI);
    EXPECT_TRUE(occupied.restart_failed() && occupied.has_system_error(1307));
    EXPECT_EQ(occupied.XMI.XSOL(1), 4.0);

    Solve nameless(file.name);
    nameless.XMI.slots.SRFile = nullptr;
    Xorest(nameless.XMI);
    EXPECT_EQ(nameless.XMI.Termination_Code, XOI_ERROR_NO_SRFILE);

    saver.XMI.Linear_Model = false;
    Xosave(saver.XMI);
    Solve without_functions(file.name);
    Xorest(without_functions.XMI);
    EXPECT_TRUE(without_functions.restart_failed());
    EXPECT_EQ(without_functions.XMI.Termination_Code, XOI_ERROR_NO_FDEVAL);
}

TEST(SaveRestart, AFailedSaveLeavesThePreviousFileAndTheSolveGoesOn) {
    const Scratch_File file("the previous file");
    Solve saver(file.name);
    saver.set_up_state(3);
    saver.on_unit = [](int) { return 3; };
    Xosave(saver.XMI);
    EXPECT_TRUE(is_logged(saver.log(), Message::save_failed, {.P3 = 3}));
    EXPECT_EQ(contents_of(file.name), "the previous file");
    EXPECT_FALSE(std::filesystem::exists(file.name + ".tmp0"));
}

TEST(SaveRestart, ASolveWhoseFileCannotBeWrittenStillDeliversItsPoint) {
    const Scratch_File file("the previous file");
    Model model;
    const Formula x = model.add_variable(-10.0, 0.0, 10.0);
    model.add_row(x >= 0.5);
    model.minimize(square(x - 2.0));
    model.save_file = file.name + "/below a file";
    model.options_file = "INPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT";
    const Result result = solve(model);

    EXPECT_EQ(result.code, 0) << result.log.text();
    ASSERT_EQ(result.reports.size(), 1u);
    EXPECT_NEAR(result[x], 2.0, 1e-6);
    EXPECT_TRUE(result.log.contains(model.save_file)) << result.log.text();
    EXPECT_TRUE(result.log.contains(std::generic_category().message(ENOTDIR)));
    EXPECT_EQ(contents_of(file.name), "the previous file");
}

TEST(SaveRestart, ASaveThatIsKilledLeavesNoFileBehind) {
    const Scratch_File file("the previous file");
    Solve saver(file.name);
    saver.set_up_state(1600);
    saver.on_unit = [](int) -> int { std::_Exit(3); };
    EXPECT_EXIT(Xosave(saver.XMI), testing::ExitedWithCode(3), "");

    const std::filesystem::path target(file.name);
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with(target.filename().string() + ".")) << name;
    }
    EXPECT_EQ(contents_of(file.name), "the previous file");
}

}  // namespace
}  // namespace xolner::test

// The ledger on real databases: SQLite files in a scratch folder and a PostgreSQL server the
// test starts itself. Every behaviour test runs on both.
#include "ledger/attempt_facts.h"
#include "ledger/ledger.h"
#include "ledger/ledger_format.h"
#include "ledger/ledger_schema.h"
#include "ledger/sqlite_connection.h"
#include "ops/seal.h"
#include "support/pg_server.h"
#include "support/scratch_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace kpr {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

LedgerAttempt write_of(const std::string& serial, int32_t capcode, const std::string& result,
                       const std::string& time = "") {
    LedgerAttempt a;
    a.time = time;
    a.station = "bench";
    a.user = "op";
    a.kind = "write";
    a.serialBytes = serial;
    a.serialIdentifies = serial_identifies_pager(serial);
    a.capcodes[0] = {capcode, true};
    a.capcodes[1] = {9, false};
    a.result = result;
    return a;
}

// Waits for a child process; true when it exited with status 0.
bool exited_ok(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class LedgerTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            const auto db = test::fresh_pg_database("ledger");
            if (!db)
                GTEST_SKIP() << "PostgreSQL: " << test::shared_pg_server().problem();
            url = *db;
        } else {
            url = scratch.path("sub/ledger.sqlite"); // folder made on first use
        }
    }
    std::unique_ptr<Ledger> open(LedgerOwner owner = {"machine-a", "bench", ::getpid()},
                                 LedgerOpening* found = nullptr) {
        auto l = make_ledger(url, "");
        const LedgerOpening f = l->open(owner);
        if (found)
            *found = f;
        return l;
    }
    // The database itself, below the ledger.
    std::unique_ptr<SqlConnection> raw() {
        std::unique_ptr<SqlConnection> c(
            GetParam() == "postgresql" ? static_cast<SqlConnection*>(new PgConnection(url, url))
                                       : new SqliteConnection(url));
        c->connect(LedgerAccess::Record);
        return c;
    }
    std::string url;
    test::ScratchDir scratch;
};

TEST_P(LedgerTest, ListsAttemptsNewestFirstByFilter) {
    auto l = open();
    l->record(write_of("KS1", 100, "verified", "2026-01-05T10:00:00Z"));
    l->record(write_of("KS2", 200, "failed", "2026-02-01T10:00:00Z"));
    LedgerAttempt read = write_of("KS1", 300, "read", "2026-03-01T10:00:00Z");
    read.kind = "read";
    read.imageSha256 = "ab12";
    l->record(read);
    l->record(write_of("KS3", 100, "cancelled", "2026-02-01T10:00:00Z"));
    const auto all = l->query({});
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].kind + all[0].imageSha256 + all[0].port, "readab12");
    const auto& c = all[0].capcodes;
    EXPECT_TRUE(c[0].capcode == 300 && c[0].on && c[1].capcode == 9 && !c[1].on);
    if (GetParam() == "sqlite") { // a damaged row's capcode as it is, not wrapped to 32 bits
        raw()->exec("UPDATE attempt_capcodes SET capcode = 4294967396 WHERE capcode = 300");
        EXPECT_EQ(ledger_listing_row(l->query({})[0])[4], "4294967396");
    }

    const struct {
        LedgerFilter filter;
        std::vector<std::string> serials;
    } rows[] = {
        {{}, {"KS1", "KS3", "KS2", "KS1"}}, // the same time: the later record first
        {{"2026-02-01", "", {}, ""}, {"KS1", "KS3", "KS2"}},
        {{"", "KS1", {}, ""}, {"KS1", "KS1"}},
        {{"", "", 100, ""}, {"KS3", "KS1"}},
        {{"", "", 9, ""}, {"KS1", "KS3", "KS2", "KS1"}}, // slot 2, box off
        {{"", "", {}, "failed"}, {"KS2"}},
        {{"2026-01-06", "KS1", 100, ""}, {}},
    };
    for (const auto& r : rows) {
        std::vector<std::string> got;
        for (const auto& a : l->query(r.filter))
            got.push_back(a.serial);
        EXPECT_EQ(got, r.serials) << r.filter.since << r.filter.serial;
    }
}

// One step after the other: a record (when `serial` is set) or a reservation from `capcode`.
// Only a serial that names one pager frees the capcodes of that pager's earlier write.
TEST_P(LedgerTest, ReservationsPassOverCapcodesHeldByPagers) {
    const std::string nulA("AB\0CD0000017", 12), nulB("AB\0ZZ0000017", 12);
    const struct Step {
        std::optional<std::string> serial = {};
        int32_t capcode = 0;
        const char* result = "";
        int32_t reserved = 0; // of a reservation
        const char* skipped = "";
    } steps[] = {
        {.serial = "KS2026000017", .capcode = 1234570, .result = "verified"},
        {.serial = "KS2026000018", .capcode = 1234573, .result = "failed"}, // in no pager
        {.capcode = 1234570,
         .reserved = 1234571,
         .skipped = "Capcode 1234570 is in pager KS2026000017 already: skipped"},
        {.capcode = 1234571, .reserved = 1234572}, // an open reservation: passed silently
        {.serial = "KS2026000019", .capcode = 1234572, .result = "failed"}, // releases it
        {.capcode = 1234572, .reserved = 1234572},
        {.serial = "KS2026000017", .capcode = 555, .result = "verified"}, // rewritten
        {.capcode = 1234570, .reserved = 1234570},
        // The default serial, a blank or zero one name no pager: every write holds its own.
        {.serial = "Vard0000000 ", .capcode = 2000, .result = "verified"},
        {.serial = "Vard0000000 ", .capcode = 2001, .result = "verified"},
        {.serial = "            ", .capcode = 2002, .result = "verified"},
        {.serial = std::string(12, '\0'), .capcode = 2003, .result = "verified"},
        {.capcode = 2000,
         .reserved = 2004,
         .skipped = "Capcodes 0002000\u20130002003 are in "
                    "other pagers: skipped"},
        // Serials differing after a NUL byte are two pagers; Latin-1 bytes are one pager.
        {.serial = nulA, .capcode = 3000, .result = "verified"},
        {.serial = nulB, .capcode = 3001, .result = "verified"},
        {.serial = "K\xE9\xFF"
                   "000000017",
         .capcode = 3002,
         .result = "verified"},
        {.serial = "K\xE9\xFF"
                   "000000017",
         .capcode = 7,
         .result = "verified"},
        {.capcode = 3000,
         .reserved = 3002,
         .skipped = "Capcodes 0003000\u20130003001 are in "
                    "other pagers: skipped"},
    };
    auto l = open();
    LedgerReservation last;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.capcode);
        if (s.serial) {
            l->record(write_of(*s.serial, s.capcode, s.result), {last.id});
            continue;
        }
        last = l->reserve_capcode(s.capcode);
        EXPECT_EQ(last.capcode, s.reserved);
        EXPECT_EQ(testing::PrintToString(last.skipped),
                  testing::PrintToString(*s.skipped ? std::vector<std::string>{s.skipped}
                                                    : std::vector<std::string>{}));
    }
    // Serials come back as shown, byte for byte distinct, and are found as shown.
    std::set<std::string> shown;
    for (const auto& a : l->query({}))
        shown.insert(a.serial);
    EXPECT_TRUE(shown.count("AB\\x00CD0000017") && shown.count("AB\\x00ZZ0000017") &&
                shown.count("K\\xE9\\xFF000000017"));
    EXPECT_EQ(l->query({"", "K\\xE9\\xFF000000017", {}, ""}).size(), 2u);
    EXPECT_EQ(l->query({"", "Vard0000000", {}, ""}).size(), 2u); // trailing blank untyped
}

// At start-up the clean-up frees only what it knows was never written, and only on its own
// machine: a reservation marked "writing" stays until released by hand; another machine's
// (even with the same host name and a process id that is free here) is never touched.
TEST_P(LedgerTest, StartUpFreesOnlyUnwrittenReservationsOfThisMachinesEndedPrograms) {
    const int64_t gone = 99999999; // above any pid_max Linux allows (2^22): no process
    open({"machine-a", "bench", ::getpid()})->reserve_capcode(703); // this process: alive
    {
        auto ended = open({"machine-a", "bench", gone});
        ended->reserve_capcode(700);
        ended->mark_writing({ended->reserve_capcode(701).id}, "KS2026000042");
        open({"machine-b", "bench", gone})->reserve_capcode(702); // a clone of this PC
    }
    LedgerOpening found;
    auto l = open({"machine-a", "bench", ::getppid()}, &found);
    EXPECT_EQ(found.freed, 1);
    ASSERT_EQ(found.uncertain.size(), 1u);
    EXPECT_EQ(found.uncertain[0].capcode, 701);
    EXPECT_EQ(found.uncertain[0].serial, "KS2026000042");
    EXPECT_THAT(uncertain_reservation_line(found.uncertain[0]),
                HasSubstr("kprtool ledger release " + std::to_string(found.uncertain[0].id)));
    EXPECT_EQ(l->reserve_capcode(700).capcode, 700);
    EXPECT_EQ(l->reserve_capcode(701).capcode, 704);
    // Released by hand once the pager was checked: free again.
    EXPECT_EQ(l->release_checked({found.uncertain[0].id, 99999}),
              std::vector<int64_t>{found.uncertain[0].id});
    EXPECT_EQ(l->reserve_capcode(701).capcode, 701);
    std::vector<int32_t> open;
    for (const OpenReservation& r : l->open_reservations())
        open.push_back(r.capcode);
    EXPECT_THAT(open, ::testing::ElementsAre(703, 702, 700, 704, 701));
}

// The runs of held capcodes that make a reservation one lookup stay true to the holds through
// any mix of reservations, releases, records and rewritten pagers.
TEST_P(LedgerTest, HeldRunsFollowEveryHoldAndRelease) {
    auto l = open();
    auto db = raw();
    std::mt19937 rng(7);
    std::vector<int64_t> open;
    const std::string serials[] = {"KS2026000001", "KS2026000002", "Vard0000000 "};
    for (int step = 0; step < 150; ++step) {
        const int32_t c = static_cast<int32_t>(rng() % 40);
        const unsigned op = rng() % 4;
        if (op < 2) {
            open.push_back(l->reserve_capcode(c).id);
        } else if (op == 2 && !open.empty()) {
            const std::size_t k = rng() % open.size();
            l->release({open[k]});
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (op == 3) {
            l->record(write_of(serials[rng() % 3], c, "verified"));
        }
        // Every held capcode is in a run and every run's capcodes are held, ends included.
        std::set<int64_t> held, inRuns;
        for (const auto& r : db->exec("SELECT capcode FROM capcode_holds"))
            held.insert(std::stoll(*r[0]));
        for (const auto& r : db->exec("SELECT first_capcode, last_capcode FROM capcode_runs"))
            for (int64_t c = std::stoll(*r[0]); c <= std::stoll(*r[1]); ++c)
                ASSERT_TRUE(inRuns.insert(c).second) << "runs overlap at " << c;
        ASSERT_EQ(inRuns, held) << "step " << step;
        for (const auto& r : db->exec("SELECT first_capcode FROM capcode_runs")) // whole runs
            ASSERT_FALSE(held.count(std::stoll(*r[0]) - 1)) << "step " << step;
    }
}

TEST_P(LedgerTest, TwoProcessesReservingAtOnceNeverGetTheSameCapcode) {
    pid_t kids[2];
    for (int k = 0; k < 2; ++k)
        if ((kids[k] = ::fork()) == 0)
            ::_exit([&] {
                try {
                    auto l = open({"machine-" + std::to_string(k), "s", ::getpid()});
                    for (int i = 0, next = 100; i < 12; ++i) {
                        const LedgerReservation r = l->reserve_capcode(next);
                        l->record(write_of("K" + std::to_string(k * 100 + i) + "0000000", r.capcode,
                                           "verified"),
                                  {r.id});
                        next = r.capcode + 1;
                    }
                    return 0;
                } catch (const LedgerError&) {
                    return 1;
                }
            }());
    const bool first = exited_ok(kids[0]), second = exited_ok(kids[1]); // both waited for
    EXPECT_TRUE(first && second);
    std::set<int32_t> recorded;
    for (const auto& a : open()->query({"", "", {}, "verified"}))
        recorded.insert(a.capcodes[0].capcode);
    EXPECT_EQ(recorded.size(), 24u); // 24 records, 24 different capcodes
}

NewJob job_of(const std::string& name, int rows) {
    NewJob j{name,
             "Customer",
             "base.tbl",
             std::vector<uint8_t>(2048, 0x5A),
             {{"label", false}, {"capcode.1", false}, {"capcode.2", true}},
             {}};
    for (int r = 2; r < rows + 2; ++r)
        j.rows.push_back({r, {"Unit " + std::to_string(r), std::to_string(5000 + r), "777"}});
    return j;
}

// Rows are taken in the order's order, a failed or cancelled pager's row before the rest, a
// verified one never again; the base image and cells come back as stored.
TEST_P(LedgerTest, JobRowsAreTakenOnceAndPutBackToTheFront) {
    auto l = open();
    l->add_job(job_of("order", 4));
    EXPECT_THROW(l->add_job(job_of("order", 1)), LedgerError);
    EXPECT_THROW(l->take_job_row("no such job"), LedgerError);
    std::vector<int> taken;
    auto take = [&] {
        const auto row = l->take_job_row("order");
        taken.push_back(row ? row->row : 0);
        return row ? row->id : 0;
    };
    LedgerAttempt verified = write_of("KS2026000001", 5002, "verified");
    verified.jobRow = take(); // row 2
    l->mark_job_row_writing(verified.jobRow, "KS2026000001");
    l->record(verified);
    LedgerAttempt failed = write_of("KS2026000002", 5003, "failed");
    failed.jobRow = take(); // row 3 fails: first again
    l->record(failed);
    const int64_t returned = take(); // row 3 again, never written: first again
    l->return_job_row(returned);
    take(), take(), take(), take(); // 3, 4, 5, none left
    EXPECT_THAT(taken, ::testing::ElementsAre(2, 3, 3, 3, 4, 5, 0));
    const Job j = l->job("order");
    EXPECT_EQ(j.base, std::vector<uint8_t>(2048, 0x5A));
    EXPECT_EQ(j.columns[2].key + (j.columns[2].shared ? " shared" : ""), "capcode.2 shared");
    ASSERT_EQ(j.rows.size(), 4u);
    EXPECT_EQ(j.rows[0].state + " " + j.rows[0].serial, "verified KS2026000001");
    EXPECT_THAT(j.rows[3].values, ::testing::ElementsAre("Unit 5", "5005", "777"));
    const JobSummary s = l->jobs().at(0);
    EXPECT_EQ(std::vector<int>({s.rows, s.verified, s.taken, s.pending}),
              std::vector<int>({4, 1, 3, 0}));
    EXPECT_EQ(l->query({"", "", 5003, ""}).size(), 1u); // the failed attempt kept
    // A row whose individual capcode a pager took after the import is refused when taken.
    l->add_job(job_of("late", 1));
    EXPECT_THROW(l->take_job_row("late"), LedgerError);
}

// A counting job's row gets its capcode as it is taken, reserved: the first row's own, then
// the one after the job's highest (passing over a pager's), a failed row its own again.
// Deleting waits for taken rows unless forced, and keeps every attempt with its row id.
TEST_P(LedgerTest, CountingRowsReserveAsTakenAndDeletingKeepsTheAttempts) {
    auto l = open();
    l->record(write_of("KS2026000009", 6002, "verified"));
    NewJob j{"count", "", "b.tbl", std::vector<uint8_t>(2048, 0), {{"capcode.1", false, true}}, {}};
    j.rows = {{1, {"0006000"}}, {2, {""}}, {3, {""}}, {4, {""}}};
    l->add_job(j);
    std::vector<std::string> got, skipped;
    for (const char* result : {"verified", "failed", "verified", "verified", ""}) {
        const auto row = l->take_job_row("count");
        got.push_back(row->values.at(0));
        skipped.insert(skipped.end(), row->skipped.begin(), row->skipped.end());
        if (*result == '\0')
            break; // row 4 stays taken
        LedgerAttempt a = write_of("", std::stoi(row->values[0]), result);
        a.jobRow = row->id;
        l->record(a, row->reservations);
    }
    EXPECT_THAT(got, ::testing::ElementsAre("0006000", "0006001", "0006001", "0006003", "0006004"));
    EXPECT_THAT(skipped, ::testing::ElementsAre(HasSubstr("0006002 is in pager KS2026000009")));
    EXPECT_EQ(l->open_reservations().size(), 1u); // row 4's; the others' went with their record
    EXPECT_EQ(l->job("count").rows.at(3).values.at(0), "0006004");
    try {
        l->delete_job("count", false);
        ADD_FAILURE() << "a job with a row taken was deleted";
    } catch (const LedgerError& e) {
        EXPECT_THAT(e.what(), HasSubstr("4 (bench, in work)"));
    }
    EXPECT_EQ(l->delete_job("count", true), 4);
    EXPECT_TRUE(l->jobs().empty());
    EXPECT_THROW(l->delete_job("count", true), LedgerError);
    int fromRows = 0;
    for (const LedgerAttempt& a : l->query({}))
        fromRows += a.jobRow != 0;
    EXPECT_EQ(fromRows, 4);
}

// A dead program's row goes back only when its write never started; one whose pager may
// hold it stays taken and listed until put back by hand. Two processes never take one row.
TEST_P(LedgerTest, JobRowsOfEndedProgramsFollowTheReservationsRule) {
    const int64_t gone = 99999999;
    open()->add_job(job_of("order", 16));
    {
        auto ended = open({"machine-a", "bench", gone});
        ended->take_job_row("order");
        ended->mark_job_row_writing(ended->take_job_row("order")->id, "KS2026000042");
        open({"machine-b", "bench", gone})->take_job_row("order"); // another PC's: kept
    }
    LedgerOpening found;
    auto l = open({"machine-a", "bench", ::getppid()}, &found);
    EXPECT_EQ(found.freedRows, 1);
    ASSERT_EQ(found.uncertainRows.size(), 1u);
    EXPECT_EQ(found.uncertainRows[0].row, 3);
    EXPECT_THAT(uncertain_job_row_line(found.uncertainRows[0]),
                HasSubstr("kprtool job release " + std::to_string(found.uncertainRows[0].id)));
    EXPECT_EQ(l->take_job_row("order")->row, 2);
    EXPECT_EQ(l->release_job_rows({found.uncertainRows[0].id}).size(), 1u);
    EXPECT_EQ(l->take_job_row("order")->row, 3);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k)
        if ((kids[k] = ::fork()) == 0)
            ::_exit([&] {
                auto mine = open({"machine-" + std::to_string(k), "s", ::getpid()});
                while (const auto row = mine->take_job_row("order")) {
                    LedgerAttempt a = write_of("", 1, "verified");
                    a.jobRow = row->id;
                    mine->record(a);
                }
                return 0;
            }());
    const bool first = exited_ok(kids[0]), second = exited_ok(kids[1]);
    EXPECT_TRUE(first && second);
    int verified = 0;
    for (const LedgerAttempt& a : l->query({"", "", {}, "verified"}))
        verified += a.jobRow != 0;
    const JobSummary s = l->jobs().at(0);
    EXPECT_EQ(std::vector<int>({s.verified, s.taken, verified}), std::vector<int>({13, 3, 13}));
}

// A ledger made by the first schema keeps every attempt; the capcodes its verified pagers
// hold are held, its open reservations stay until released by hand.
TEST_P(LedgerTest, ALedgerOfTheFirstSchemaIsBroughtUpToDate) {
    {
        auto db = raw();
        db->exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
        for (const std::string& sql : schema_statements(1, db->id_column()))
            db->exec(sql);
        db->exec("INSERT INTO schema_version (version) VALUES (1)");
        const struct {
            const char* serial;
            int capcode;
        } old[] = {{"KS1000000001", 100},
                   {"KS1000000001", 101},
                   {"", 200},
                   {"Vard0000000 ", 300},
                   {"Vard0000000 ", 301}};
        for (const auto& o : old) {
            const auto id = db->exec(
                "INSERT INTO attempts (at_utc, station, port, user_name, kind, serial, firmware,"
                " frequency, language, image_sha256, backup_file, result, message) VALUES"
                " ('2026-01-01T00:00:00Z', 'old', 'p', 'u', 'write', ?, 1, '0', '', '', '',"
                " 'verified', '') RETURNING id",
                {o.serial});
            db->exec("INSERT INTO attempt_capcodes (attempt_id, slot, capcode, enabled) VALUES"
                     " (?, 0, ?, 1)",
                     {id[0][0], std::to_string(o.capcode)});
        }
        db->exec("INSERT INTO reservations (capcode, station, pid, at_utc) VALUES"
                 " (400, 'old', 1, '2026-01-01T00:00:00Z')");
    }
    auto l = open();
    EXPECT_EQ(l->query({}).size(), 5u);
    const std::pair<int32_t, int32_t> from_to[] = {
        {100, 100}, {101, 102}, {200, 201}, {300, 302}, {400, 401}};
    for (const auto& [from, to] : from_to)
        EXPECT_EQ(l->reserve_capcode(from).capcode, to) << from;
    const auto open = l->open_reservations();
    EXPECT_TRUE(!open.empty() && open[0].capcode == 400 && open[0].writing);
}

// A ledger of today's schema keeps every attempt when jobs come in.
TEST_P(LedgerTest, ALedgerOfTheSecondSchemaKeepsItsAttempts) {
    {
        auto db = raw();
        db->exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
        for (int v = 1; v <= 2; ++v) {
            for (const std::string& sql : schema_statements(v, db->id_column()))
                db->exec(sql);
            db->exec("INSERT INTO schema_version (version) VALUES (?)", {std::to_string(v)});
        }
        const auto id = db->exec(
            "INSERT INTO attempts (at_utc, station, port, user_name, kind, serial, firmware,"
            " frequency, language, image_sha256, backup_file, result, message, serial_hex,"
            " serial_identifies) VALUES ('2026-01-01T00:00:00Z', 'old', 'p', 'u', 'write',"
            " 'KS1', 1, '0', '', '', '', 'verified', '', '4B5331', 1) RETURNING id");
        db->exec("INSERT INTO capcode_holds (capcode, attempt_id, serial_hex, identifies,"
                 " serial) VALUES (5002, ?, '4B5331', 1, 'KS1')",
                 {id[0][0]});
        db->exec("INSERT INTO capcode_runs (first_capcode, last_capcode) VALUES (5002, 5002)");
    }
    auto l = open();
    EXPECT_EQ(l->query({}).size(), 1u);
    l->add_job(job_of("order", 1));
    EXPECT_EQ(l->jobs().size(), 1u);
    EXPECT_EQ(l->reserve_capcode(5002).capcode, 5003); // the verified pager still holds it
}

INSTANTIATE_TEST_SUITE_P(Databases, LedgerTest, ::testing::Values("sqlite", "postgresql"));

// The log view's filter box: every word in one of the values shown (not slot 2's capcode,
// its box off, nor the message, a tooltip), in any case.
TEST(LedgerFilterBox, KeepsRowsHoldingEveryWord) {
    LedgerAttempt a = write_of("KS2026000017", 1234570, "verified", "2026-03-01T12:00:00Z");
    a.serial = a.serialBytes;
    a.message = "Verify Success!";
    const std::pair<const char*, bool> rows[] = {
        {"", true},         {"ks2026000017", true},   {" 1234570  VERIFIED ", true},
        {"0000009", false}, {"03-01t12 bench", true}, {"success", false},
        {"capcode", false}, {"1234570 failed", false}};
    for (const auto& [text, kept] : rows)
        EXPECT_EQ(ledger_row_matches(a, text), kept) << text;
    a.station = "\x1b[2Jpc\xC2\x9B\n"; // a crafted row: no screen cleared, no line broken
    EXPECT_EQ(ledger_listing_row(a)[5], "\\x1B[2Jpc\\x9B\\x0A");
}

// A CSV field holding a quote (or a separator, a line break) is quoted, its quotes doubled;
// control characters never reach a terminal; only the spreadsheet style defuses formulas.
TEST(LedgerCsv, FieldsThatNeedItAreQuoted) {
    LedgerAttempt a = write_of("KS2026000017", 1234570, "failed", "2026-03-01T12:00:00Z");
    using enum CsvStyle;
    const std::tuple<std::string, CsvStyle, std::string> rows[] = {
        {"say \"no\"", Exact, "\"say \"\"no\"\"\""},
        {"a\rb", Exact, "\"a\rb\""},
        {std::string("\x1b[2J\0\t", 6), Exact, "\\x1B[2J\\x00\t"},
        {"=1+2", Exact, "=1+2"},
        {"=1+2", Spreadsheet, "'=1+2"},
        {"@a,b", Spreadsheet, "\"'@a,b\""}};
    for (const auto& [message, style, field] : rows) {
        a.message = message;
        EXPECT_THAT(ledger_csv({a}, style), ::testing::EndsWith("," + field + "\r\n"));
    }
    a.message = std::string("say \"\\no\"\x1b\0", 11);
    EXPECT_THAT(ledger_json_object(a),
                ::testing::EndsWith(R"("message":"say \"\\no\"\u001b\\x00"})"));
}

// --since as typed, in a zone two hours east of UTC when it names none (no test here reads
// local time).
TEST(LedgerSince, DatesAndTimesInAnyZoneBecomeOneInstant) {
    ::setenv("TZ", "EET-2", 1);
    ::tzset();
    const std::pair<const char*, const char*> rows[] = {
        {"2026-03-01", "2026-02-28T22:00:00Z"},
        {"2026-03-01T01:00:00+02:00", "2026-02-28T23:00:00Z"},
        {"2026-03-01 12:00-0530", "2026-03-01T17:30:00Z"},
        {"2026-03-01T12:00:00.25Z", "2026-03-01T12:00:01Z"}};
    for (const auto& [typed, utc] : rows)
        EXPECT_EQ(ledger_since_utc(typed).value_or(""), utc) << typed;
    for (const char* typed : {"2099-01-01xyz", "2026-02-29", "2026-03-01T24:00", "2026-03-01Z",
                              "2026-03-01T12:00+24:00"})
        EXPECT_FALSE(ledger_since_utc(typed)) << typed;
}

std::string file_bytes(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// What cannot be used is said before anything is written, and is left as it was; names
// that would give a ledger that vanishes are refused.
TEST(LedgerRefusal, UnusableLedgersAreRefusedUntouched) {
    const test::ScratchDir scratch;
    const fs::path& dir = scratch.dir();
    const std::string damaged = (dir / "damaged.sqlite").string();
    const std::string newer = (dir / "newer.sqlite").string();
    const std::string empty = (dir / "empty.sqlite").string();
    const std::string badRow = (dir / "bad-row.sqlite").string();
    const std::string badPage = (dir / "bad-page.sqlite").string();
    const LedgerOwner me{"machine-a", "bench", ::getpid()};
    std::ofstream(damaged) << std::string(4096, 'x');
    std::ofstream{empty}.flush(); // a ledger whose contents were lost
    // Each made as a ledger, then spoiled below the ledger by one statement.
    for (const auto& [f, spoil] : {std::pair{newer, "INSERT INTO schema_version VALUES (99)"},
                                   {badRow, "UPDATE attempts SET firmware = 'x1'"},
                                   {badPage, "SELECT 1"}}) {
        auto l = make_ledger(f, "");
        l->open(me);
        for (int i = 0; i < (f == badPage ? 400 : 1); ++i)
            l->record(write_of("KS" + std::to_string(1000000000 + i), 100 + i, "verified"));
        SqliteConnection db(f);
        db.connect(LedgerAccess::Record);
        db.exec(spoil, {});
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)", {});
    }
    {
        std::fstream f(badPage, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 6); // a page header of the tables
        f << std::string(16, '\x5A');
    }
    const std::pair<std::string, std::string> rows[] = {
        {damaged, "ledger file " + damaged + " is damaged or is not a ledger"},
        {"sqlite:" + newer, "was made by a newer version of this program (schema 99"},
        {badRow, "is damaged: an attempt's firmware byte holds \"x1\""},
        {badPage, "ledger file " + badPage + " is damaged or is not a ledger"},
        {empty, "ledger file " + empty + " is empty"},
        {":memory:", "names no file"},
        {"sqlite:", "names no file"},
        {"file:x?mode=memory", "names no file"},
        {"postgresql://kpr:s3cret@127.0.0.1:1/ledger", "Cannot reach the ledger "
                                                       "postgresql://kpr:***@127.0.0.1:1"},
    };
    for (const auto& [url, message] : rows) {
        const std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
        const std::string before = file_bytes(path);
        try {
            make_ledger(url, "")->open(me);
            ADD_FAILURE() << url << " opened";
        } catch (const LedgerError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message));
            EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("s3cret")));
        }
        EXPECT_EQ(file_bytes(path), before) << url;
    }
    // Listing makes nothing where there is no ledger.
    const std::string missing = (dir / "typo" / "ledger.sqlite").string();
    EXPECT_THROW(make_ledger(missing, "")->open(me, LedgerAccess::List), LedgerMissing);
    EXPECT_FALSE(fs::exists(dir / "typo"));
    fs::remove_all(dir);
}

// The ledger survives its server: a restart between two records is one reconnect, and a
// server that stops answering (frozen) or is gone ends a call within the ledger's timeout,
// or within a second of an interrupt.
TEST(LedgerServerFaults, RestartedFrozenAndStoppedServers) {
    static test::PgServer server;
    if (!server.problem().empty())
        GTEST_SKIP() << "PostgreSQL: " << server.problem();
    ::setenv("KPR_LEDGER_TIMEOUT", "2", 1);
    const std::string url = server.fresh_database("faults");
    auto l = open_ledger(url, "");
    l->record(write_of("KS2026000001", 10, "verified"));
    ASSERT_TRUE(server.stop() && server.start());
    l->record(write_of("KS2026000002", 11, "verified")); // one reconnect
    EXPECT_EQ(l->query({}).size(), 2u);

    auto seconds_for = [](auto&& call) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_THROW(call(), LedgerError);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    server.freeze();
    const double frozen = seconds_for([&] { l->reserve_capcode(10); });
    EXPECT_TRUE(frozen >= 1.5 && frozen < 6.0) << frozen; // the wait and one reconnect at most
    l->interrupt();
    EXPECT_LT(seconds_for([&] { l->record(write_of("KS2026000003", 12, "verified")); }), 2.5);
    server.thaw();
    // Nothing the failed calls began was kept half-done.
    auto after = open_ledger(url, "");
    EXPECT_EQ(after->query({}).size(), 2u);
    EXPECT_EQ(after->reserve_capcode(10).capcode, 12);
    ::unsetenv("KPR_LEDGER_TIMEOUT");
}

} // namespace
} // namespace kpr

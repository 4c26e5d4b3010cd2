#pragma once
// The programming ledger: one row per pager per attempt (write, read, verify) and the capcode
// reservations of batch writing, kept in a database so a dealer can tell which pager holds
// which capcode and so that no auto-increased capcode is handed out twice, even by stations
// sharing one PostgreSQL ledger. Every call is one transaction and may come from any thread;
// failures throw LedgerError with a message meant for the operator.
//
// What it promises:
//  - A capcode is held by every verified write whose pager has not since been rewritten, and
//    "the same pager" is only decided by a serial number that identifies one pager (stored
//    byte for byte). The default serial a write gives, a blank one or one that failed its
//    checksum identifies nobody: such writes hold their capcodes for good.
//  - A reservation marked "writing" (its pager may have been written) is never freed by
//    anything but its attempt being recorded or a deliberate release_checked().
//  - Reservations of another machine are never freed by this one's clean-up.
#include "ledger/ledger_jobs.h"
#include "settings/capcode.h"
#include "station/pager_ledger.h" // LedgerReservation: both interfaces answer a reservation so

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kpr {

class LedgerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Listing a SQLite ledger that does not exist (listing never makes one).
class LedgerMissing : public LedgerError {
  public:
    using LedgerError::LedgerError;
};

struct LedgerCapcode {
    // A pager's capcodes fit 21 bits; wider so that a damaged row lists the value it holds.
    int64_t capcode = 0;
    bool on = false;
};

struct LedgerAttempt {
    int64_t id = 0;      // given by the ledger
    std::string time;    // UTC, "2026-03-01T12:34:56Z"
    std::string station; // host name
    std::string port;    // board port
    std::string user;
    std::string kind; // "write", "read", "verify"
    // The serial number as shown: printable ASCII, every other byte as "\xNN"; "" when the
    // pager had no valid one.
    std::string serial;
    std::string serialBytes;       // the twelve bytes as the pager holds them; "" as serial
    bool serialIdentifies = false; // a serial of one pager (not default, blank or invalid)
    int firmware = -1;             // firmware byte as read; -1 unknown
    std::array<LedgerCapcode, 8> capcodes{};
    std::string frequency; // 100 Hz units, as typed
    std::string language;
    std::string imageSha256;
    std::string backupFile;
    std::string result;  // "verified", "read", "failed", "cancelled"
    std::string message; // the last operator message
    int64_t jobRow = 0;  // the job row the pager was written from; 0 for none
};

struct LedgerFilter {
    // Rows at or after this UTC time, "2026-03-01T10:00:00Z" (ledger_since_utc gives it from
    // what an operator types); compared as text, as the ledger keeps times.
    std::string since;
    std::string serial;             // as shown; trailing blanks need not be typed
    std::optional<Capcode> capcode; // in any slot, ON or not
    std::string result;
};

// Who holds reservations: a machine (a stable id, not the host name, which cloned PCs share)
// and a process on it.
struct LedgerOwner {
    std::string machine;
    std::string station; // the host name, for people
    int64_t pid = 0;
};

// A reservation still open, as `kprtool log --open` lists it.
struct OpenReservation {
    int64_t id = 0;
    Capcode capcode = 0;
    std::string station;
    std::string machine;
    int64_t pid = 0;
    std::string since;    // UTC
    bool writing = false; // its pager's write had started: the pager may hold the capcode
    std::string serial;   // the pager's serial as shown, once writing
};

// What opening found of programs that ended without recording their pagers.
struct LedgerOpening {
    int freed = 0; // reservations whose write never started: given back
    // Reservations whose pager may have been written: held until released by hand.
    std::vector<OpenReservation> uncertain;
    int freedRows = 0; // job rows likewise
    std::vector<JobRow> uncertainRows;
};

enum class LedgerAccess {
    Record, // make or migrate the schema, clean up, record
    List,   // read only: nothing is made or written (a damaged or read-only ledger lists)
};

class Ledger {
  public:
    virtual ~Ledger() = default;

    // Where the ledger is, for messages ("ledger.sqlite", "postgresql://host/db"); a password
    // in a URL is never shown.
    virtual std::string location() const = 0;

    // Checks the ledger (damage, schema, a test read) and, for Record, creates or migrates
    // the schema and frees the reservations of `owner`'s machine whose process ended before
    // their write started. Writes for Record, so a read-only file or a full disk shows here,
    // before any pager is written.
    virtual LedgerOpening open(const LedgerOwner& owner,
                               LedgerAccess access = LedgerAccess::Record) = 0;

    // The first capcode at or after `from` that no open reservation and no verified pager
    // holds, reserved for the owner given to open().
    virtual LedgerReservation reserve_capcode(Capcode from) = 0;
    // The reserved pager's write is about to start (its serial as shown): from now on the
    // reservations are only freed by recording the attempt or by release_checked().
    virtual void mark_writing(const std::vector<int64_t>& reservations,
                              const std::string& serial) = 0;
    // Records an attempt and, in the same transaction, drops the reservations it held: a
    // verified write now holds their capcodes itself, any other result gives them back.
    // Retried after a lost connection without ever recording one attempt twice.
    virtual int64_t record(const LedgerAttempt& attempt,
                           const std::vector<int64_t>& reservations = {}) = 0;
    // Gives reservations back without recording anything (their write never started).
    virtual void release(const std::vector<int64_t>& reservations) = 0;

    // Attempts matching the filter, newest first.
    virtual std::vector<LedgerAttempt> query(const LedgerFilter& filter) = 0;
    // Every open reservation, oldest first.
    virtual std::vector<OpenReservation> open_reservations() = 0;
    // Frees open reservations by id, whoever holds them, after the technician has checked
    // their pagers. The ids that were open.
    virtual std::vector<int64_t> release_checked(const std::vector<int64_t>& ids) = 0;

    // Jobs. add_job stores a job and its rows at once; LedgerError when the name is taken.
    virtual void add_job(const NewJob& job) = 0;
    virtual std::vector<JobSummary> jobs() = 0;
    // LedgerError when there is no job of that name.
    virtual Job job(const std::string& name) = 0;
    // Of these capcodes, the ones verified pagers hold, each with one such pager's serial.
    virtual std::vector<std::pair<Capcode, std::string>>
    held_by_pagers(const std::vector<Capcode>& capcodes) = 0;
    // The job's next row, taken for the owner given to open(): rows put back after a failed
    // or cancelled pager first, then pending ones in the order's order; none when every row
    // is taken or done. LedgerError when the job is gone or the row's capcode has been
    // verified into another pager since the import.
    virtual std::optional<JobRow> take_job_row(const std::string& job) = 0;
    // As mark_writing, for the row taken for the pager.
    virtual void mark_job_row_writing(int64_t row, const std::string& serial) = 0;
    // A taken row whose pager was never written goes back to the front.
    virtual void return_job_row(int64_t row) = 0;
    // Puts taken rows back after the technician has checked their pagers; the ids that were
    // taken. (record() settles a row by itself: verified, or back to the front.)
    virtual std::vector<int64_t> release_job_rows(const std::vector<int64_t>& ids) = 0;

    // Deletes the job, its rows and their cells; its attempts stay, each still naming the id
    // of the row its pager was written from (ids are never given twice). LedgerError when
    // there is no such job, or, unless `force`, while a row is taken (in work, or held as
    // uncertain). The number of rows deleted.
    virtual int delete_job(const std::string& job, bool force) = 0;

    // From any thread or a signal handler: a call waiting on the database gives up within
    // a second, and so does every later one.
    virtual void interrupt() = 0;
};

inline constexpr int LedgerSchemaVersion = 3;

// Opens the ledger a --ledger value names: "postgresql://..." / "postgres://..." or the path
// of a PostgreSQL socket (or its folder) for PostgreSQL, "sqlite:PATH" or any other path for
// a SQLite file (made on first use, folders included, when recording). An empty value is
// `defaultFile`. Names that would give a throw-away or shared-memory SQLite database
// (":memory:", an empty path, "file:" URIs) are refused. Not yet open().
std::unique_ptr<Ledger> make_ledger(const std::string& url, const std::string& defaultFile);
// make_ledger, then open() as this process of this machine. LedgerError when unusable.
// `opening`, when given, receives what the clean-up found.
std::unique_ptr<Ledger> open_ledger(const std::string& url, const std::string& defaultFile,
                                    LedgerAccess access = LedgerAccess::Record,
                                    LedgerOpening* opening = nullptr);

// A URL as it may be shown: the password of "postgresql://user:password@host/db" (or a
// password=... keyword) replaced by "***".
std::string redacted_ledger_url(const std::string& url);

// What the technician reads about reservations that stay held: one line each.
std::string uncertain_reservation_line(const OpenReservation& r);
std::string uncertain_job_row_line(const JobRow& r);

} // namespace kpr

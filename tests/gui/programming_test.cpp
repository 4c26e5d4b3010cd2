// The programming dialog on the `--simulate` pager (read, write and verify, a batch, a
// transfer cancelled by closing), the station dialog and the programming log. What each
// operation does under each board fault is the fault matrix's business.
#include "gui_fixture.h"
#include "ledger/ledger.h"
#include "ledger/ledger_format.h"
#include "ui/form2.h"
#include "ui/ledger_log_dialog.h"
#include "ui/station_dialog.h"

using namespace kpr;
using kpr::test::click;
using kpr::test::Gui;

namespace {

// Capcode of slot s as the pager memory holds it.
long capcode_in(const BoardSim::Memory& m, int s) {
    const int b = 0x40 + 4 * s;
    return ((((m[b + 1] & 3) * 256 + m[b + 2]) * 256 + m[b + 3]) * 8) | ((m[b + 1] >> 2) & 7);
}

} // namespace

class ProgrammingTest : public QObject {
    Q_OBJECT

  private slots:
    void theSimulatedPagerReadsWritesAndVerifies() {
        Gui g;
        const size_t backups = product_backup_store().list().size();
        QVERIFY(g.start());
        g.form->monitorTick(); // finds the board on its port
        QTRY_VERIFY(g.form->statusLine()->text().endsWith("Connect !"));
        QString bar;
        QVERIFY(g.run("mnuEntire", [&](QWidget* d) {
            auto* f2 = qobject_cast<Form2*>(d);
            connect(f2, &Form2::operationFinished,
                    [&, f2] { bar = f2->progressBar()->styleSheet(); });
        }));
        QVERIFY2(bar.contains(QStringLiteral("#800080")), qPrintable(bar)); // a read's purple
        // Space on "Write Mode" writes and the focus comes back; an edit reaches the pager.
        g.form->selectTab(1);
        auto* beeper = g.widget<QCheckBox>("chkCtl(29)");
        click(beeper);
        auto* write = g.widget<QRadioButton>("WriteOpt");
        click(write);
        QVERIFY(g.open([&] { QTest::keyClick(write, Qt::Key_Space); }));
        QCOMPARE(g.form->focusWidget(), write);
        QCOMPARE((g.port.memory()[0x31] >> 3) & 1, beeper->isChecked() ? 0 : 1);
        QApplication::setActiveWindow(g.form.get());
        QVERIFY(g.open([&] { QTest::keyClick(g.form.get(), Qt::Key_F9); })); // "Verfy"
        QCOMPARE(g.said,
                 (std::vector<std::string>{"Read success!", "Verify Success!", "Verify Success!"}));
        std::string rows; // the window's ledger, newest first
        for (const LedgerAttempt& a : open_ledger(g.programmer.ledgerUrl(), "")->query({}))
            rows += a.kind + " " + a.result + "; ";
        QCOMPARE(rows, std::string("verify verified; write verified; read read; "));
        QCOMPARE(product_backup_store().list().size(), backups + 2); // the read and the write
        g.form->close();                                             // the known board is released
        QCOMPARE(g.port.board().mode(), 'r');
    }

    void aBatchWritesAtEachWriteAndRaisesBothCapcodes_data() {
        QTest::addColumn<QString>("ledger"); // "": the fixture's own
        QTest::newRow("ledger") << QString();
        QTest::newRow("none usable: asked once") << QStringLiteral(":memory:");
    }
    void aBatchWritesAtEachWriteAndRaisesBothCapcodes() {
        QFETCH(QString, ledger);
        Gui g;
        if (!ledger.isEmpty())
            g.programmer.setLedgerUrl(ledger.toStdString());
        QVERIFY(g.start());
        auto* cap1 = g.widget<QLineEdit>("txtAddr(0)");
        auto* cap2 = g.widget<QLineEdit>("txtAddr(1)");
        const long c1 = cap1->text().toLong();
        const long c2 = cap2->text().toLong();
        for (const char* n : {"optAuto1", "optAuto2", "WriteOpt"})
            click(g.form->control(n));
        std::vector<std::pair<long, long>> written;
        QStringList labels;
        bool ok = true;
        QVERIFY(g.run("mnuEB", [&](QWidget* d) {
            auto* f2 = qobject_cast<Form2*>(d);
            QSignalSpy finished(f2, &Form2::operationFinished);
            // Nothing is written until the operator asks: the dialog waits for "Write".
            ok = QTest::qWaitFor([&] { return finished.count() == 1; }) &&
                 f2->exitButton()->isVisible() && f2->autoLabel(1)->isVisible();
            for (int pager = 0; ok && pager < 2; ++pager) {
                // A right click writes nothing; "Write" keeps the focus, so Enter writes too.
                click(f2->writeButton(), Qt::RightButton);
                ok &= !f2->transferRunning() && f2->focusWidget() == f2->writeButton();
                if (pager == 0)
                    click(f2->writeButton());
                else
                    QTest::keyClick(f2->focusWidget(), Qt::Key_Return);
                ok &= QTest::qWaitFor([&] { return finished.count() == pager + 2; });
                labels << f2->autoLabel(0)->text() << f2->autoLabel(1)->text();
                written.emplace_back(capcode_in(g.port.memory(), 0),
                                     capcode_in(g.port.memory(), 1));
            }
            click(f2->exitButton());
        }));
        QVERIFY(ok);
        QCOMPARE(written, (std::vector<std::pair<long, long>>{{c1, c2}, {c1 + 1, c2 + 1}}));
        QCOMPARE(labels.at(0), QStringLiteral(" 1st capcode : %1").arg(c1, 7, 10, QChar('0')));
        QCOMPARE(labels.at(3), QStringLiteral(" 2nd capcode : %1").arg(c2 + 1, 7, 10, QChar('0')));
        QCOMPARE(std::pair(cap1->text().toLong(), cap2->text().toLong()),
                 std::pair(c1 + 2, c2 + 2));
        const auto asked = [](auto& t) { return t.find("without the ledger?") != t.npos; };
        QCOMPARE(std::ranges::count_if(g.said, asked), ledger.isEmpty() ? 0 : 1);
    }

    void closingTheDialogCancelsTheTransfer() {
        Gui g({}, SimSerialPort::RealSpeed); // still writing when closed
        QVERIFY(g.start());
        const auto before = g.port.memory();
        click(g.widget<QRadioButton>("WriteOpt"));
        g.editor.image()[0x7F0] ^= 0xFF; // something the pager does not have yet
        bool running = false;
        QVERIFY(g.run("mnuEB", [&](QWidget* d) {
            auto* f2 = qobject_cast<Form2*>(d);
            running = QTest::qWaitFor([&] { return f2->progressBar()->value() > 0; }) &&
                      f2->transferRunning();
            click(f2->closeButton());
        }));
        QVERIFY(running);
        QTRY_VERIFY(!g.programmer.busy() && !g.port.isOpen());
        QVERIFY(g.said.empty() || g.said.back() != "Verify Success!");
        QCOMPARE(g.port.memory()[0x7F0], before[0x7F0]); // the last block never went out
        QVERIFY(g.form->monitorTimer().isActive());
    }

    void theStationWaitsForEachPagerAndHandsTheFailedCapcodeBack() {
        Gui g;
        QVERIFY(g.start());
        std::vector<SimFaults> faults(4);
        faults[2].writeProtect = true; // acknowledges writes, keeps the old bytes
        SimBoards boards(4, SimSerialPort::Instant, faults);
        g.form->setStationPorts({[&] { return boards.ports(); },
                                 [&](const std::string& n) { return boards.port(n); }, &g.clock});
        // A capcode no simulated pager holds: the protected one never verifies by chance.
        QVERIFY(g.editor.user_enter_text("txtAddr(0)", "1300000"));
        g.editor.route("txtAddr(0)", ControlEvent::LostFocus);
        click(g.form->control("optAuto1"));
        int writtenBeforeNext = -1;
        std::vector<int> moved(4, 0);
        QStringList results;
        QString failedCapcode;
        bool ended = false;
        QVERIFY(g.run("mnuStation", [&](QWidget* w) {
            auto* d = qobject_cast<StationDialog*>(w);
            for (int i = 0; i < 4; ++i)
                connect(d->progressBar(i), &QProgressBar::valueChanged, [&, i] { ++moved[i]; });
            d->startButton()->click();
            auto waiting = [&] {
                for (int i = 0; i < 4; ++i)
                    if (!d->nextButton(i)->isEnabled())
                        return false;
                return true;
            };
            bool ok = QTest::qWaitFor(waiting);
            writtenBeforeNext = 0;
            for (int i = 0; i < 4; ++i)
                writtenBeforeNext += boards.board(i).board().writesAccepted();
            QApplication::setActiveWindow(d);
            for (int i = 0; i < 4; ++i) // keys 1-4: "pager inserted"
                QTest::keyClick(d, static_cast<Qt::Key>(Qt::Key_1 + i));
            // The failed board waits to try its pager again, the others for their next.
            ok &= QTest::qWaitFor([&] {
                return d->stateLabel(2)->text() == QString::fromLatin1(MsgStationRetry) &&
                       waiting();
            });
            for (int i = 0; i < 4; ++i)
                results << d->resultLabel(i)->text();
            failedCapcode = d->capcodeLabel(2)->text().section('/', 0, 0).trimmed();
            d->stopButton()->click();
            ended = ok && QTest::qWaitFor([&] { return !d->running(); }) &&
                    d->stateLabel(0)->text() == QString::fromLatin1(MsgStationEnded);
            d->reject();
        }));
        QCOMPARE(writtenBeforeNext, 0);
        QVERIFY(*std::min_element(moved.begin(), moved.end()) > 0);
        QCOMPARE(results,
                 QStringList({"verified", "verified", "incomplete: Verify Error!", "verified"}));
        QVERIFY(ended);
        QTRY_COMPARE(g.widget<QLineEdit>("txtAddr(0)")->text().toLong(), failedCapcode.toLong());
    }

    // Export writes the rows kept in the order shown, defused for spreadsheets; "Use" makes
    // a ledger only when the operator says so and never keeps a password as the setting.
    void theLogListsFiltersAndExports() {
        bool answer = false; // outlives the window, which may still ask as it closes
        Gui g;
        const std::string file = g.programmer.ledgerUrl();
        for (const char* serial : {"KS2026000001", "KS2026000002", "KS2026000003"}) {
            LedgerAttempt a;
            a.time = std::string("2026-01-0") + serial[11] + "T10:00:00Z";
            a.serial = serial;
            a.result = serial[11] == '2' ? "failed" : "verified";
            a.message = "=cmd";
            open_ledger(file, "")->record(a);
        }
        const QString csv = g.dir.filePath("log.csv"), typo = g.dir.filePath("typo/l.sqlite");
        QString chosen, newest, counted, refusedBox;
        GuiMessages::setTestHook([&](const std::string& t, MessageIcon, bool) {
            g.said.push_back(t);
            return answer;
        });
        QVERIFY(g.run("mnuLog", [&](QWidget* w) {
            auto* d = qobject_cast<LedgerLogDialog*>(w);
            d->setFileDialogHook([&] { return chosen; });
            newest = d->table()->model()->index(0, 2).data().toString();
            QTest::keyClicks(d->filterBox(), QStringLiteral("Verified"));
            counted = d->countLabel()->text();
            d->table()->sortByColumn(2, Qt::AscendingOrder);
            chosen = csv;
            QTest::mouseClick(d->exportButton(), Qt::LeftButton);
            chosen = g.dir.filePath("no-such-folder/log.csv");
            QTest::mouseClick(d->exportButton(), Qt::LeftButton);
            for (const char* url : {"", "postgresql://kpr:secret@127.0.0.1:1/db"}) {
                d->ledgerBox()->setText(*url ? QString(url) : typo);
                QTest::mouseClick(d->useButton(), Qt::LeftButton); // answered No
            }
            refusedBox = d->ledgerBox()->text();
            answer = true;
            d->ledgerBox()->setText(typo);
            QTest::mouseClick(d->useButton(), Qt::LeftButton);
            d->accept();
        }));
        QCOMPARE(newest, QStringLiteral("KS2026000003"));
        QCOMPARE(counted, QStringLiteral("2 of 3 attempts"));
        QFile f(csv); // the rows the filter kept, by serial as sorted
        QVERIFY(f.open(QIODevice::ReadOnly));
        auto kept = open_ledger(file, "")->query({});
        QCOMPARE(f.readAll().toStdString(), ledger_csv({kept[2], kept[0]}, CsvStyle::Spreadsheet));
        QCOMPARE(g.said.at(0), "The log could not be written to " + chosen.toStdString() +
                                   ": No such file or directory");
        QCOMPARE(g.said.at(1),
                 "There is no ledger at " + typo.toStdString() + ". Make a new ledger there?");
        const std::string& refused = g.said.at(2); // names ~/.pgpass, never the password
        QVERIFY(refused.find("~/.pgpass") != refused.npos &&
                refused.find("secret") == refused.npos);
        QCOMPARE(refusedBox.toStdString(), file);
        QCOMPARE(g.programmer.ledgerUrl(), typo.toStdString()); // made when answered Yes
        LedgerLogDialog withPassword("postgresql://kpr:secret@127.0.0.1:1/db", file, g.gui);
        QCOMPARE(withPassword.ledgerBox()->text(), "postgresql://kpr:***@127.0.0.1:1/db");
    }
};

QTEST_MAIN(ProgrammingTest)
#include "programming_test.moc"

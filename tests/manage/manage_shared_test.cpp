// manage browsing an event database on a PostgreSQL server that several
// stations share, a server of the test's own.
#include <QAbstractItemModel>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "eventdb/database_location.h"
#include "eventdb/pg_history_store.h"
#include "tests/manage/manage_fixture.h"
#include "tests/support/pg_server.h"

namespace zelkor::manage {
namespace {

std::string pgScript() {
    const char* source = std::getenv("ZELKOR_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/pg/pg_server.sh";
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ManageSharedTest : public ManageTest {
  protected:
    testing::PgServer server{pgScript()};

    void SetUp() override {
        ManageTest::SetUp();
        if (!testing::PgServer::available()) {
            GTEST_SKIP() << "no PostgreSQL server programs (Debian package postgresql)";
        }
        ASSERT_TRUE(server.start());
        eventdb::PgHistoryStore schema;
        ASSERT_TRUE(schema.open(server.uri(), "here")) << schema.error();
        registry.putText(eventdb::kProductKey, "EVENTDATABASE", server.uri());
        context.station = "here";
    }
    void sql(const std::string& statement) { ASSERT_EQ(server.query(statement), ""); }
    QAbstractItemModel& grid() { return *child<QTableView>("DataGrid")->model(); }
    QString cell(int row, int column) { return grid().index(row, column).data().toString(); }
};

// Rows 1..650, Ids in insertion order: odd ones of station "far", the first
// 400 of 2003; the grid's columns are Station, Desc, Bitmap, Video.
TEST_F(ManageSharedTest, BrowsesByPagesInIdOrderAndQueriesByYearAndStation) {
    sql("INSERT INTO \"History\" (\"Station\", \"Desc\", \"Bitmap\") SELECT CASE WHEN i % 2 = 1 "
        "THEN 'far' ELSE 'here' END, CASE WHEN i <= 400 THEN '2003' ELSE '2004' END || '/1/1 #' "
        "|| i, 'error' || i || '.bmp' FROM generate_series(1, 650) i");
    start();
    EXPECT_EQ(grid().rowCount(), 650);
    EXPECT_EQ(grid().headerData(0, Qt::Horizontal).toString(), "Station");
    EXPECT_EQ(text("DescText"), "2003/1/1 #1");
    for (const int row : {0, 199, 200, 449, 201}) {
        const QString n = QString::number(row + 1);
        EXPECT_EQ(cell(row, 2), "error" + n + ".bmp") << row;
        EXPECT_EQ(cell(row, 0), row % 2 == 0 ? "far" : "here") << row;
    }
    // Rows another station deletes or adds meanwhile: the gone one reads as
    // nothing, the others keep their places; the new one waits for a query.
    // The last page was not read yet.
    sql("DELETE FROM \"History\" WHERE \"Desc\" LIKE '%#620'");
    sql("INSERT INTO \"History\" (\"Station\", \"Desc\") VALUES ('far', '2005/1/1 #651')");
    EXPECT_EQ(cell(619, 1), "");
    EXPECT_EQ(cell(620, 1), "2004/1/1 #621");
    EXPECT_EQ(grid().rowCount(), 650);

    manage.window->showYear("2004", " far ");
    EXPECT_EQ(grid().rowCount(), 125);
    EXPECT_EQ(cell(0, 1), "2004/1/1 #401");
    manage.window->showYear("", "here");
    EXPECT_EQ(grid().rowCount(), 324);
    manage.window->showYear("02005");
    EXPECT_EQ(grid().rowCount(), 1);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ManageSharedTest, ViewOfAnEventNotHereShowsTheStoredPictureOrSaysWhereTheClipIs) {
    sql("INSERT INTO \"History\" (\"Station\", \"Desc\", \"Bitmap\", \"Video\", \"Picture\") "
        "VALUES ('far', '2003/1/1', '/far/away/error1.bmp', '/far/away/error1.avi', "
        "'\\x424d00ff0a'::bytea)");
    start();
    click("Command1");
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(readBytes(shell.opened[0]), std::string("BM\0\xff\n", 5));
    EXPECT_TRUE(ui.boxes.empty());
    click("Command2");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, std::string(kClipElsewhereMessage) + "far");
    EXPECT_EQ(shell.opened.size(), 1u);
}

// A row another station deleted meanwhile is gone either way: Delete takes
// it out and goes on to the next.
TEST_F(ManageSharedTest, MovesToBothEndsAndDeletesARowAnotherStationDeleted) {
    sql("INSERT INTO \"History\" (\"Station\", \"Desc\") SELECT 'here', '2003/1/1 #' || i "
        "FROM generate_series(1, 3) i");
    start();
    click("cmdLast");
    EXPECT_EQ(text("DescText"), "2003/1/1 #3");
    click("cmdNext");
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(text("DescText"), "2003/1/1 #3");
    click("cmdFirst");
    EXPECT_EQ(text("DescText"), "2003/1/1 #1");
    sql("DELETE FROM \"History\" WHERE \"Desc\" = '2003/1/1 #1'");
    click("DeleteCommand");
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(text("DescText"), "2003/1/1 #2");
    EXPECT_EQ(text("TotalRecordLabel"), "Total Records is 2");
    EXPECT_TRUE(ui.boxes.empty());
}

// The same event file name on both stations: only this station's is here.
TEST_F(ManageSharedTest, DeleteRemovesTheFilesOfThisStationsRowsOnly) {
    const std::string file = work.file("error1.bmp");
    std::ofstream(file) << "picture";
    sql("INSERT INTO \"History\" (\"Station\", \"Desc\", \"Bitmap\") VALUES ('far', '2003/1/1 "
        "#1', '" +
        file + "'), ('here', '2003/1/1 #1', '" + file + "')");
    start();
    click("DeleteCommand");
    EXPECT_EQ(server.query("SELECT \"Station\" FROM \"History\""), "here\n");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(grid().rowCount(), 1);
    click("DeleteCommand");
    EXPECT_EQ(server.query("SELECT count(*) FROM \"History\""), "0\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(ui.boxes.empty());
}

// A shared database no Histran has stored into yet: manage makes the
// tables Histran would and shows no event.
TEST_F(ManageSharedTest, ADatabaseWithoutTablesOpensEmpty) {
    sql("DROP TABLE \"History\", \"HistoryProgress\"");
    start();
    EXPECT_EQ(grid().rowCount(), 0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(server.query("SELECT count(*) FROM \"History\""), "0\n");
}

// No server needed: nothing listens on port 1, and the value of another
// database kind is refused before any connection.
TEST_F(ManageTest, AnUnreachableOrUnknownDatabaseIsSaidWithoutItsPassword) {
    registry.putText(eventdb::kProductKey, "EVENTDATABASE",
                     "postgresql://guard:s3cret@127.0.0.1:1/events");
    EXPECT_EQ(StartManage(context, manage), ManageStart::OpenFailed);
    registry.putText(eventdb::kProductKey, "EVENTDATABASE", "mysql://guard:s3cret@dbhost/events");
    manage.claim.reset();
    EXPECT_EQ(StartManage(context, manage), ManageStart::NoDatabase);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[0].text.starts_with(kSharedOpenFailed)) << ui.boxes[0].text;
    EXPECT_TRUE(ui.boxes[1].text.starts_with(eventdb::kUnknownDatabase)) << ui.boxes[1].text;
    for (const auto& box : ui.boxes) {
        EXPECT_EQ(box.text.find("s3cret"), std::string::npos) << box.text;
    }
}

}  // namespace
}  // namespace zelkor::manage

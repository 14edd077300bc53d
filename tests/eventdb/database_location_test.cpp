#include "eventdb/database_location.h"

#include <gtest/gtest.h>

namespace zelkor::eventdb {
namespace {

TEST(DatabaseLocationTest, TellsTheFileFromASharedDatabaseAndRefusesTheRest) {
    EXPECT_EQ(ClassifyEventDatabase(""), DatabaseKind::File);
    EXPECT_EQ(ClassifyEventDatabase("postgresql://h/db"), DatabaseKind::Postgres);
    EXPECT_EQ(ClassifyEventDatabase("POSTGRES:///db?host=/run"), DatabaseKind::Postgres);
    EXPECT_EQ(ClassifyEventDatabase("postgresql:"), DatabaseKind::Unknown);
    EXPECT_EQ(ClassifyEventDatabase("/w/Vrak.mdb"), DatabaseKind::Unknown);
    EXPECT_EQ(ClassifyEventDatabase("host=h dbname=d"), DatabaseKind::Unknown);
}

TEST(DatabaseLocationTest, MasksEveryPassword) {
    EXPECT_EQ(MaskPassword("postgresql://user:s3cret@host:5432/db"),
              "postgresql://user:***@host:5432/db");
    EXPECT_EQ(MaskPassword("postgres://user@host/db"), "postgres://user@host/db");
    EXPECT_EQ(MaskPassword("postgresql://u:p@ss@h/db"), "postgresql://u:***@h/db");
    EXPECT_EQ(MaskPassword("postgresql://u@h/db?sslmode=off&password=x%26y&user=v"),
              "postgresql://u@h/db?sslmode=off&password=***&user=v");
    EXPECT_EQ(MaskPassword("postgresql://h:5432?x=a@b"), "postgresql://h:***@b");
    EXPECT_EQ(MaskPassword("host=h password = 'it\\'s x' user=u"),
              "host=h password = '***' user=u");
    EXPECT_EQ(MaskPassword("host=h PASSWORD=abc"), "host=h PASSWORD=***");
    EXPECT_EQ(MaskPassword("password='unclosed"), "password='***");
}

TEST(DatabaseLocationTest, HidesThePasswordInTheClientsReasonAlsoDecoded) {
    EXPECT_EQ(HidePassword("bad \"p@ss w\" and p%40ss", "postgresql://u:p%40ss@h/d"),
              "bad \"*** w\" and ***");
    EXPECT_EQ(HidePassword("no password here", "postgresql://h/d"), "no password here");
    // Passwords found again in the masks of earlier ones once tripled the
    // text for each: twenty took minutes and gigabytes.
    std::string twenty;
    for (int i = 0; i < 20; ++i) {
        twenty += " password=*";
    }
    EXPECT_EQ(HidePassword("a * b", twenty), "a *** b");
}

}  // namespace
}  // namespace zelkor::eventdb

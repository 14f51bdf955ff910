#include "io/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace velkor {
namespace {

TEST(MessagesTest, FileNamesAreShownReadablyWhateverTheirBytes) {
    const struct {
        std::string name, shown;  // shown: Windows-1252 bytes
    } cases[] = {
        {"/tmp/GC_west.db", "/tmp/GC_west.db"},
        {"/tmp/GC_\xC3\xBC.db", "/tmp/GC_\xFC.db"},     // UTF-8 ü: the code page has it
        {"/tmp/GC_\xFC.db", "/tmp/GC_\\xFC.db"},        // a Latin-1 byte: no UTF-8
        {"/tmp/\xE6\x97\xA5.db", "/tmp/\\u{65E5}.db"},  // a character the code page lacks
        {"a\xC3", "a\\xC3"},                            // a sequence cut off
        {"?", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(messages::ReadableFileName(c.name), c.shown) << c.name;
    EXPECT_EQ(messages::CannotOpen("/x/GC_\xFC.db"),
              "Datei /x/GC_\\xFC.db kann nicht ge\xF6"
              "ffnet werden");
}

// The system's reasons are the program's German words, whatever the
// system's language: one table over the values file calls give.
TEST(MessagesTest, SystemReasonsAreGermanFromOneTable) {
    const struct {
        int error;
        std::string reason;
    } cases[] = {
        {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
        {EACCES, "Zugriff verweigert"},
        {EISDIR, "ist ein Verzeichnis"},
        {ENOSPC, "kein Platz mehr auf dem Ger\xE4t"},
        {EROFS, "Dateisystem ist nur lesbar"},
        {EFBIG, "Datei zu gro\xDF"},
        {EDQUOT,
         "Speicherkontingent \xFC"
         "berschritten"},
        {0x7FFF, "Fehler 32767"},
        {-1, "Fehler -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(messages::SystemReason(c.error), c.reason) << c.error;
    // Every value that opening, reading, locking or saving a file gives has
    // words of its own.
    std::set<std::string> reasons;
    for (const int error :
         {ENOENT, EACCES, EPERM,  EISDIR,    ENOTDIR, ENOSPC, EROFS,   EEXIST,    ENAMETOOLONG, ELOOP,
          EMFILE, ENFILE, EIO,    EFBIG,     EDQUOT,  EBUSY,  ETXTBSY, EXDEV,     ENXIO,        ENODEV,
          EAGAIN, EINVAL, ENOMEM, EOVERFLOW, ESTALE,  EBADF,  EPIPE,   EOPNOTSUPP}) {
        const std::string reason = messages::SystemReason(error);
        EXPECT_FALSE(reason.starts_with("Fehler ")) << error;
        reasons.insert(reason);
    }
    EXPECT_EQ(reasons.size(), 28u) << "two values share their words";
}

TEST(MessagesTest, WhatARunLeftOutIsSaidInGerman) {
    LeftOutCounts left;
    EXPECT_EQ(messages::LeftOutLine(left), "");
    left.distance = 3;
    left.nearest = 2;
    EXPECT_EQ(messages::LeftOutLine(left),
              "Ausgelassen: 3 wegen der Entfernung, 2 nicht unter den n\xE4"
              "chsten N");
    left = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(messages::LeftOutLine(left),
              "Ausgelassen: 1 au\xDF"
              "erhalb des Gebiets, 5 wegen der Entfernung, 2 wegen des Typs, 3 wegen des Status, 4 als "
              "Wiederholung, 6 als ungel\xF6st, 7 wegen D/T, Datum oder Favoriten, 8 ohne D/T, Datum oder "
              "Favoriten, 9 nicht unter den n\xE4"
              "chsten N");
}

// The page's notes count as German writes numbers.
TEST(MessagesTest, ThePagesNotesGroupTheirCountsByFullStops) {
    const struct {
        std::uint64_t count;
        std::string grouped;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {100000, "100.000"}};
    for (const auto& c : cases) EXPECT_EQ(messages::GroupedCount(c.count), c.grouped) << c.count;
    EXPECT_EQ(messages::ConvertedNote(1, 0), "Append hat 1 Datensatz umgewandelt, 0 fehlgeschlagen.");
    EXPECT_EQ(messages::ConvertedNote(2500, 3),
              "Append hat 2.500 Datens\xE4tze umgewandelt, 3 fehlgeschlagen.");
    EXPECT_EQ(messages::ExportFileNote("NC", 12345), "(NC-Export, 12.345 Bytes)");
    EXPECT_EQ(messages::ExportFileNote("", 1), "(Export, 1 Byte)");
}

}  // namespace
}  // namespace velkor

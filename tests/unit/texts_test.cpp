// The text tables: every key of every edition filled, and the edition a program links is the table it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/editions.h"
#include "texts/texts.h"

namespace k7310 {
namespace {

// The keys of a table left empty where a text belongs.
std::vector<std::string> MissingTexts(const UiTexts& table) {
  std::vector<std::string> missing;
  for (const TextEntry& e : TextEntries(table))
    if (e.value->empty() && !e.mayBeEmpty) missing.push_back(e.key);
  return missing;
}

std::string Join(const std::vector<std::string>& keys) {
  std::string s;
  for (const auto& k : keys) s += k + " ";
  return s;
}

// Every edition's table; the Chinese one joins with one row.
const struct {
  const char* name;
  const UiTexts& (*table)();
} kEditions[] = {
    {"English", EnglishTexts},
    {"Chinese", ChineseTexts},
};

TEST(Texts, EveryEditionFillsEveryKey) {
  for (const auto& edition : kEditions) {
    EXPECT_TRUE(MissingTexts(edition.table()).empty()) << edition.name << ": " << Join(MissingTexts(edition.table()));
  }
}

// A placeholder the window fills in ("%1") is in the same entry of every edition.
TEST(Texts, EveryEditionKeepsThePlaceholders) {
  const std::vector<TextEntry> english = TextEntries(EnglishTexts());
  for (const auto& edition : kEditions) {
    const std::vector<TextEntry> other = TextEntries(edition.table());
    ASSERT_EQ(other.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
      const bool wants = english[i].value->find("%1") != std::string::npos;
      EXPECT_EQ(other[i].value->find("%1") != std::string::npos, wants) << edition.name << ": " << other[i].key;
    }
  }
}

// The check names the key a table leaves out, a list entry too; a channel without such a panel may have no title.
TEST(Texts, AKeyLeftOutIsNamed) {
  UiTexts table = EnglishTexts();
  table.Button2.clear();
  table.EqTypes[1].clear();
  table.LimiterTitle[0].clear();
  table.GainTitle[3].clear();  // the Main output has no gain panel
  table.GroupNameCodePage.clear();
  EXPECT_EQ(MissingTexts(table),
            (std::vector<std::string>{"LimiterTitle[0]", "EqTypes[1]", "Button2", "GroupNameCodePage"}));
}

TEST(Texts, TheLinkedEditionIsTheTableShown) {
  EXPECT_EQ(&Texts(), &EnglishTexts());
  EXPECT_EQ(Texts().GroupNameCodePage, "windows-1252");
}

}  // namespace
}  // namespace k7310

#include "src/core/i18n/catalogue.h"

#include <gtest/gtest.h>

namespace kivora::i18n {
namespace {

TEST(ParsePoCatalogueTest, ReadsEntriesAsGettextWritesThem) {
  Catalogue catalogue = parse_po_catalogue(
      "# translator comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Language: ja\\n\"\n"
      "\n"
      "msgid \"Sign in\"\n"
      "msgstr \"サインイン\"\n"
      "\n"
      "msgid \"Split \"\n"
      "\"over \"\n"
      "\"lines\"\n"
      "\n"
      "msgstr \"\"\n"
      "\"joined\"\n"
      "\r\n"
      "msgid \"Untranslated\"\n"
      "msgstr \"\"\n"
      "\n"
      "msgctxt \"menu\"\n"
      "msgid \"Twice\"\n"
      "msgid_plural \"Twices\"\n"
      "msgstr[0] \"ignored\"\n"
      "msgstr \"first\"\n"
      "msgid \"Twice\"\n"
      "msgstr \"second\"\n"
      "\n"
      "msgid \"Escapes\"\n"
      "msgstr \"a\\\"b\\\\c\\nd\\re\\tf\\qg\\\"\"\n"
      "msgid \"Trailing backslash\"\n"
      "msgstr \"x\\\"\n"
      "\xE3\x80\x80 msgid \"Wide space\" \xC2\xA0\r\n"
      "msgstr \"trimmed\"");
  Catalogue expected = {
      {"Sign in", "サインイン"},
      {"Split over lines", "joined"},
      {"Twice", "second"},
      {"Escapes", "a\"b\\c\nd\re\tf\\qg\""},
      {"Trailing backslash", "x\\"},
      {"Wide space", "trimmed"},
  };
  EXPECT_EQ(catalogue, expected);
}

TEST(ParsePoCatalogueTest, WhatIsNotAQuotedStringAddsNothing) {
  Catalogue catalogue = parse_po_catalogue(
      "msgid \"A\"\n"
      "msgstr unquoted\n"
      "\"x\n"
      "msgstr \"a\"\n"
      "\n"
      "msgid \"\n"
      "msgstr \"lost\"\n"
      "\n"
      "\"orphan\"\n");
  Catalogue expected = {{"A", "a"}};
  EXPECT_EQ(catalogue, expected);
}

}  // namespace
}  // namespace kivora::i18n

#include "src/feeds/rss/entry_draft.h"

#include <array>

#include "base/ascii.h"
#include "src/core/feed/service_address.h"
#include "src/feeds/rss/feed_date.h"
#include "src/feeds/rss/html_text.h"
#include "src/feeds/rss/web_address.h"
#include "src/feeds/rss/xml_feed.h"

namespace kivora::rss {
namespace {

HtmlDigest digest(const MarkupText& text, size_t max_chars, bool find_image) {
  if (text.kind == TextKind::text) return HtmlDigest{.text = plain_text(text.raw, max_chars), .first_image = {}};
  return digest_html(text.raw, max_chars, find_image);
}

std::string_view first_non_empty(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    if (!text.empty()) return text;
  }
  return {};
}

// The first picture shown in the content, else in the summary, resolved.
std::string image_in_texts(const HtmlDigest& content, const MarkupText& content_text, const HtmlDigest& summary,
                           const MarkupText& summary_text) {
  if (!content.first_image.empty()) {
    if (auto resolved = resolve_web_address(content_text.base, content.first_image)) return *resolved;
  }
  if (!summary.first_image.empty()) {
    if (auto resolved = resolve_web_address(summary_text.base, summary.first_image)) return *resolved;
  }
  return {};
}

}  // namespace

void MarkupText::clear() {
  raw.clear();
  kind = TextKind::html;
  base.clear();
  base64 = false;
  present = false;
}

void ImageCandidate::clear() {
  url.clear();
  width = 0;
}

void EntryDraft::clear() {
  for (MarkupText* text : {&title, &summary, &content}) text->clear();
  for (std::string* text : {&link, &alternate_link, &guid, &atom_id, &pub_date, &dc_date, &published, &updated,
                            &enclosure_image, &itunes_image, &atom_enclosure}) {
    text->clear();
  }
  for (ImageCandidate* image : {&media_content, &media_thumbnail, &group_content, &group_thumbnail}) image->clear();
  guid_is_permalink = true;
}

bool has_image_extension(std::string_view address) {
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string_view extension = path.substr(dot + 1);
  constexpr std::array<std::string_view, 7> kExtensions = {"jpg", "jpeg", "png", "gif", "webp", "avif", "bmp"};
  for (std::string_view known : kExtensions) {
    if (base::equal_ignoring_ascii_case(extension, known)) return true;
  }
  return false;
}

std::string_view listed_image(const EntryDraft& entry) {
  return first_non_empty({entry.media_content.url, entry.media_thumbnail.url, entry.group_content.url,
                          entry.group_thumbnail.url, entry.enclosure_image, entry.itunes_image, entry.atom_enclosure});
}

std::optional<json::UtcTime> first_date(const EntryDraft& entry) {
  for (const std::string* text : {&entry.pub_date, &entry.dc_date, &entry.published, &entry.updated}) {
    if (auto date = parse_feed_date(*text)) return date;
  }
  return std::nullopt;
}

bool assemble_item(const EntryDraft& entry, FeedItem& item) {
  std::string image_in_text;
  std::string_view image = listed_image(entry);
  bool find_image = image.empty();
  HtmlDigest summary = digest(entry.summary, kTextChars, find_image);
  bool summary_has_text = !summary.text.empty();
  HtmlDigest content;
  if (find_image || !summary_has_text) content = digest(entry.content, kTextChars, find_image);
  if (find_image) {
    image_in_text = image_in_texts(content, entry.content, summary, entry.summary);
    image = image_in_text;
  }
  if (image.empty()) return false;

  std::string_view thumb = first_non_empty({entry.media_thumbnail.url, entry.group_thumbnail.url});
  if (thumb == image) thumb = {};
  std::string_view permalink = entry.guid_is_permalink && is_web_address(base::trim_ascii_whitespace(entry.guid))
                                   ? base::trim_ascii_whitespace(entry.guid)
                                   : "";
  std::string_view external_url = first_non_empty({entry.link, entry.alternate_link, permalink});
  std::string_view id =
      first_non_empty({base::trim_ascii_whitespace(entry.guid), base::trim_ascii_whitespace(entry.atom_id), entry.link,
                       entry.alternate_link, image});

  item.id = id;
  item.title = digest(entry.title, kTitleChars, false).text;
  item.content_text = summary_has_text ? std::move(summary.text) : std::move(content.text);
  item.external_url = external_url;
  item.date_published = first_date(entry);
  item.image = sync::relative_asset_url(image);
  if (!thumb.empty()) item.thumb_url = sync::relative_asset_url(thumb);
  return true;
}

void fill_channel(const ChannelDraft& draft, ChannelFeed& channel) {
  std::string title = digest(draft.title, kTitleChars, false).text;
  if (!title.empty()) channel.title = std::move(title);
  std::string description = digest(draft.description, kTextChars, false).text;
  if (!description.empty()) channel.description = std::move(description);
  std::string_view favicon = first_non_empty({draft.icon, draft.image_url, draft.logo});
  if (!favicon.empty()) channel.favicon = sync::relative_asset_url(favicon);
  channel.language =
      first_non_empty({base::trim_ascii_whitespace(draft.language), base::trim_ascii_whitespace(draft.xml_lang)});
}

}  // namespace kivora::rss

#include "src/service/update/package.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "host/shell/unique_fd.h"
#include "src/core/digest/sha256.h"

namespace kivora::update {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlock = 512;

struct Entry {
  std::string name;
  char type = '0';
  uint32_t mode = 0;
  size_t size = 0;
};

std::string_view field(std::string_view block, size_t offset, size_t length) {
  std::string_view text = block.substr(offset, length);
  return text.substr(0, text.find('\0'));
}

std::optional<uint64_t> octal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  if (text.empty() || text.size() > 21) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

bool checksum_matches(std::string_view block) {
  const std::optional<uint64_t> stated = octal(block.substr(148, 8));
  if (!stated) return false;
  uint64_t sum = 0;
  for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
  return sum == *stated;
}

// The entry's path below the folder: relative, "." parts dropped, no "..".
base::Result<fs::path> safe_path(std::string_view name) {
  fs::path relative;
  size_t start = 0;
  if (name.starts_with('/')) return base::Error(fmt::format("package entry {}: absolute name", name));
  while (start <= name.size()) {
    const size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part == "..") return base::Error(fmt::format("package entry {}: name leaves the folder", name));
    if (!part.empty() && part != ".") relative /= std::string(part);
    start = slash + 1;
  }
  if (relative.empty()) return base::Error(fmt::format("package entry {}: empty name", name));
  return relative;
}

base::Result<void> write_file(const fs::path& path, std::string_view bytes, uint32_t mode) {
  host::shell::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  (mode & 0111) != 0 ? 0755 : 0644));
  if (!fd) return base::Error::from_errno(errno).context(fmt::format("create {}", path.string()));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::Error::from_errno(errno).context(fmt::format("write {}", path.string()));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (::fsync(fd.get()) != 0) return base::Error::from_errno(errno).context(fmt::format("write {}", path.string()));
  return {};
}

base::Result<void> unpack_into(std::string_view archive, const fs::path& folder) {
  size_t offset = 0;
  while (true) {
    if (offset + kBlock > archive.size()) return base::Error("package ends without its end blocks");
    const std::string_view block = archive.substr(offset, kBlock);
    if (block.find_first_not_of('\0') == std::string_view::npos) return {};
    if (!checksum_matches(block)) return base::Error(fmt::format("package header at byte {}: bad checksum", offset));

    Entry entry;
    const std::string_view prefix = field(block, 345, 155);
    entry.name = std::string(prefix.empty() ? "" : std::string(prefix) + "/") + std::string(field(block, 0, 100));
    entry.type = block[156];
    const std::optional<uint64_t> size = octal(block.substr(124, 12));
    const std::optional<uint64_t> mode = octal(block.substr(100, 8));
    if (!size || !mode) return base::Error(fmt::format("package entry {}: bad header", entry.name));
    entry.size = *size;
    entry.mode = static_cast<uint32_t>(*mode);
    offset += kBlock;
    if (entry.size > archive.size() - offset) return base::Error(fmt::format("package entry {}: cut short", entry.name));

    const fs::path target = folder / TRY(safe_path(entry.name));
    std::error_code error;
    if (entry.type == '5') {
      fs::create_directories(target, error);
      if (error) return base::Error(fmt::format("create {}: {}", target.string(), error.message()));
    } else if (entry.type == '0' || entry.type == '\0') {
      fs::create_directories(target.parent_path(), error);
      if (error) return base::Error(fmt::format("create {}: {}", target.parent_path().string(), error.message()));
      TRY(write_file(target, archive.substr(offset, entry.size), entry.mode));
    } else {
      return base::Error(fmt::format("package entry {}: only files and folders are accepted", entry.name));
    }
    offset += (entry.size + kBlock - 1) / kBlock * kBlock;
  }
}

}  // namespace

base::Result<void> unpack_package(std::string_view archive, const fs::path& folder) {
  std::error_code error;
  if (!fs::create_directory(folder, error) || error) {
    return base::Error(fmt::format("create {}: {}", folder.string(), error ? error.message() : "it exists already"));
  }
  base::Result<void> unpacked = unpack_into(archive, folder);
  if (!unpacked.ok()) fs::remove_all(folder, error);
  return unpacked;
}

std::string sha256_hex(std::string_view bytes) {
  std::string hex;
  for (uint8_t byte : digest::sha256(bytes)) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace kivora::update

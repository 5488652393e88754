// The registry as a text file that may be edited by hand. Every call reads it afresh.
//
//     [HKEY_CURRENT_USER\Software\ZeltoDigital]
//     Debug.Path=1:/var/log/zelto.log
//
// A value is its name, its type's number and its data, with "%XX" for awkward bytes.

#include "platform/linux/object.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

using namespace zelto;
namespace fs = std::filesystem;

// Maps registry calls onto a sorted map of sections that is read from the file and, for a change,
// written back. An open key is just a path on the heap: it holds no data and no lock, and each
// call looks the path up again, so changes by other processes are seen at once. Queries use Load
// alone, while calls that change something pass a function to Modify, which locks, loads, applies
// and saves. RegOpenKeyExW allocates the key and RegCloseKey frees it.
struct HKEY__ {
    std::string path;
};

namespace {

// Names that differ only in case are one entry, and the spelling stored first is kept.
struct IgnoreCase {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct Value {
    DWORD type = 0;
    std::string data; // UTF-8 for REG_SZ.
};
using Values = std::map<std::string, Value, IgnoreCase>;
using Keys = std::map<std::string, Values, IgnoreCase>;

constexpr const char* kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

std::string Narrow(LPCWSTR text)
{
    return text ? ToUtf8(text) : "";
}

bool IsRoot(HKEY key)
{
    // An opened key is a heap address and so lies above this range. Roots must be told apart
    // before any key is dereferenced or deleted.
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_LOCAL_MACHINE;
}

std::string PathOf(HKEY key, LPCWSTR child = nullptr)
{
    // HKEY_CURRENT_USER is 2 and so takes entry 1.
    const std::string path = IsRoot(key) ? kRoots[reinterpret_cast<ULONG_PTR>(key) - 1] : key->path;
    // A null or empty child means the key itself.
    return child && *child ? path + '\\' + ToUtf8(child) : path;
}

std::string Escape(std::string_view text, bool binary = false)
{
    std::string result;
    for (const BYTE byte : text) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        // Control bytes would break the line, '=' would end a name early, '[' could make a value
        // look like a section, and '%' starts an escape. So "a=b" becomes "a%3Db". Bytes of 0x80
        // and more pass through, which leaves UTF-8 readable.
        if (binary || byte < ' ' || byte == '%' || byte == '=' || byte == '[')
            result += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
        else
            result += static_cast<char>(byte);
    }
    return result;
}

std::string Unescape(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        BYTE byte = text[i];
        // A '%' with fewer than two characters after it is kept as it stands.
        if (byte == '%' && i + 2 < text.size()) {
            std::from_chars(&text[i + 1], &text[i + 1] + 2, byte, 16);
            i += 2;
        }
        result += static_cast<char>(byte);
    }
    return result;
}

fs::path RegistryFile()
{
    // Made absolute so that there is always a parent folder: Modify opens that folder, and a bare
    // file name would have none.
    if (const char* file = std::getenv("ZELTO_REGISTRY"); file && *file)
        return fs::absolute(file);
    WCHAR settings[MAX_PATH]{};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, settings);
    return ToPath(settings) / "zelto" / "registry";
}

Keys Load()
{
    Keys keys;
    Values* current = nullptr;
    std::ifstream file{RegistryFile()};
    for (std::string line; std::getline(file, line);) {
        // The first '=' ends the name, and the colon is searched from there, so a name may contain
        // colons. Without '=' the search starts past the end, finds nothing and the line is
        // skipped.
        const std::size_t equals = line.find('='), colon = line.find(':', equals);
        if (line.starts_with('[') && line.ends_with(']')) {
            // A section that appears twice is merged into one. The pointer stays good while more
            // keys are added, as a map does not move its entries.
            current = &keys[Unescape(line.substr(1, line.size() - 2))];
        } else if (current && colon != std::string::npos) {
            Value& value = (*current)[Unescape(line.substr(0, equals))];
            std::from_chars(&line[equals + 1], &line[colon], value.type);
            value.data = Unescape(line.substr(colon + 1));
        }
    }
    return keys;
}

// Readers take no lock, so the file is replaced whole.
LSTATUS Save(const Keys& keys, const fs::path& path)
{
    // It lies in the same folder because a rename replaces the old file in one step only within
    // one file system.
    const std::string aside = path.string() + ".new";
    std::ofstream file{aside};
    for (const auto& [key, values] : keys) {
        file << '[' << Escape(key) << "]\n";
        for (const auto& [name, value] : values) {
            // Data of other types is escaped byte by byte, since it need not be text.
            file << Escape(name) << '=' << std::to_string(value.type) << ':'
                 << Escape(value.data, value.type != REG_SZ) << '\n';
        }
    }
    // Closing writes out what is buffered, so a full disk shows up before the good file is
    // replaced.
    file.close();
    const bool saved = file && std::rename(aside.c_str(), path.c_str()) == 0;
    return saved ? ERROR_SUCCESS : runtime::ErrorFromErrno(errno);
}

// Applies `change` under a lock on the file's folder, which other processes take too.
template <class Change>
LSTATUS Modify(Change change)
{
    const fs::path path = RegistryFile();
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    // The folder is locked and not the file, because Save puts a new file in place and a lock on
    // the old one would no longer keep others out.
    const int folder = open(path.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (folder < 0)
        return ERROR_ACCESS_DENIED;
    flock(folder, LOCK_EX);
    // Must follow the lock: a copy read earlier could lack another process's change, and saving it
    // would undo that change.
    Keys keys = Load();
    LSTATUS status = change(keys);
    if (status == ERROR_SUCCESS)
        status = Save(keys, path);
    // Closing the descriptor also releases the lock.
    close(folder);
    return status;
}

std::set<std::string, IgnoreCase> ChildrenOf(const Keys& keys, const std::string& path)
{
    std::set<std::string, IgnoreCase> children;
    // The backslash keeps "Software2" from counting as a child of "Software".
    const std::string prefix = path + '\\';
    for (const auto& [key, values] : keys) {
        // Only the next part of the path is taken: below HKEY_CURRENT_USER,
        // "HKEY_CURRENT_USER\Software\ZeltoDigital" gives "Software". When no further backslash
        // follows, the length is huge and substr stops at the end. The set merges children that
        // several sections share.
        if (strncasecmp(key.c_str(), prefix.c_str(), prefix.size()) == 0)
            children.insert(
                key.substr(prefix.size(), key.find('\\', prefix.size()) - prefix.size()));
    }
    return children;
}

} // namespace

// A key also exists when only a deeper section names it, as a file edited by hand may leave out
// the parents.
LSTATUS RegOpenKeyExW(HKEY parent, LPCWSTR name, DWORD, REGSAM, HKEY* key)
{
    const std::string path = PathOf(parent, name);
    const Keys keys = Load();
    *key = keys.contains(path) || !ChildrenOf(keys, path).empty() ? new HKEY__{path} : nullptr;
    return *key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCreateKeyExW(HKEY parent, LPCWSTR name, DWORD, LPWSTR, DWORD, REGSAM access, void*,
                        HKEY* key, DWORD*)
{
    if (RegOpenKeyExW(parent, name, 0, access, key) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    const LSTATUS status = Modify([path = PathOf(parent, name)](Keys& keys) {
        // Adds the key and then each parent up to the root, as "R\A\B", "R\A" and "R". Entries
        // that exist keep their values.
        for (auto end = path.size(); end != std::string::npos; end = path.rfind('\\', end - 1))
            keys.try_emplace(path.substr(0, end));
        return ERROR_SUCCESS;
    });
    return status == ERROR_SUCCESS ? RegOpenKeyExW(parent, name, 0, access, key) : status;
}

LSTATUS RegCloseKey(HKEY key)
{
    if (!IsRoot(key))
        delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY parent, LPCWSTR name)
{
    return Modify([path = PathOf(parent, name)](Keys& keys) {
        // A key with subkeys is refused, so callers must delete from the leaves up.
        if (!ChildrenOf(keys, path).empty())
            return ERROR_ACCESS_DENIED;
        return keys.erase(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// The index counts the sorted children at the time of this call. Deleting one moves the later ones
// down, so a loop that deletes should ask for index 0 again.
LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD capacity)
{
    const auto children = ChildrenOf(Load(), PathOf(key));
    if (index >= children.size())
        return ERROR_NO_MORE_ITEMS;
    const std::wstring child = FromUtf8(*std::next(children.begin(), index));
    // The capacity includes the terminating zero: a name of 5 characters needs 6.
    if (child.size() >= capacity)
        return ERROR_MORE_DATA;
    std::copy_n(child.c_str(), child.size() + 1, name);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    // The map is temporary, so the entry is moved out of it to outlive this line. A null name asks
    // for the value with the empty name.
    auto found = Load()[PathOf(key)].extract(Narrow(name));
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    Value& value = found.mapped();
    if (value.type == REG_SZ) {
        const std::wstring text = FromUtf8(value.data);
        // Callers get wide text with its terminator, and sizes are in bytes: "abc" takes 4 * 4 =
        // 16 with a 4-byte WCHAR.
        value.data.assign(reinterpret_cast<const char*>(text.c_str()),
                          (text.size() + 1) * sizeof(WCHAR));
    }
    if (type)
        *type = value.type;
    // Without `data` the call only reports type and size. With it, `size` must be given and hold
    // the buffer's size in bytes.
    const bool fits = !data || *size >= value.data.size();
    if (data && fits)
        std::ranges::copy(value.data, data);
    // Set even when the buffer is too small, so that the caller can allocate and ask again.
    if (size)
        *size = value.data.size();
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    Value value{type, {data, data + size}};
    if (type == REG_SZ) {
        const auto* text = reinterpret_cast<const WCHAR*>(data);
        // The size is in bytes and may or may not include a terminator. Text ends at the first
        // zero or at the size, and no terminator is stored.
        value.data = ToUtf8({text, wcsnlen(text, size / sizeof(WCHAR))});
    }
    return Modify([&](Keys& keys) {
        // Creates the section if it is absent, so setting a value through a key that was deleted
        // meanwhile brings the key back.
        keys[PathOf(key)][Narrow(name)] = value;
        return ERROR_SUCCESS;
    });
}

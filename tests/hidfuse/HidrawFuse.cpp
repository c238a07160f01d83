// Serves an in-memory tree that imitates /dev/hidrawN nodes and their /sys/class/hidraw and
// /sys/devices entries over FUSE, so code that finds and opens hidraw nodes can run against
// emulated devices. The constructor checks that FUSE is usable, mounts on a temporary folder and
// runs the libfuse multithreaded loop on a thread of its own; the static operations reach the
// instance through fuse_get_context and forward to its members. Devices, nodes, the path tree and
// open files are guarded by m_Mutex, and most lookups call SyncLocked first, so a device that
// changed form loses its node and its open files fail, while the new form gets a fresh node.
// Opening a node file connects to the device's first interface under a new handle; handle 0 stands
// for a plain tree file served from its content. Destruction detaches the mount and waits for the
// loop, aborting the connection if a file stays open.
#define FUSE_USE_VERSION 312
#include "tests/hidfuse/HidrawFuse.h"

#include <fuse3/fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hidfuse
{

// One path in the tree; What decides which fields count: Content for File and Link, ForNode for
// NodeFile, Children for Folder. A default Entry is an empty Folder.
struct HidrawFuse::Entry
{
    enum class Kind
    {
        Folder,
        File,
        Link,
        NodeFile,
    };
    Kind What = Kind::Folder;
    std::string Content;  // a file's bytes, a link's target
    std::shared_ptr<Node> ForNode;
    std::vector<std::string> Children;
};

namespace
{

// Valid only inside a FUSE callback; the private data is the this passed to fuse_new and kept by
// Init.
HidrawFuse& Self()
{
    return *static_cast<HidrawFuse*>(fuse_get_context()->private_data);
}

// libfuse hands init's return value to later calls as private_data, so returning it unchanged
// keeps Self working.
void* Init(fuse_conn_info*, fuse_config* config)
{
    // Nothing cached: a node that went must be gone for the next lookup, as in the kernel's own trees.
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->attr_timeout = 0;
    // Each read and write reaches ReadOp and WriteOp instead of the page cache, so a hidraw read
    // gets the next report rather than cached bytes.
    config->direct_io = 1;
    return fuse_get_context()->private_data;
}

int GetAttrOp(const char* path, struct stat* st, fuse_file_info*)
{
    return Self().GetAttr(path, *st);
}

// The offset is ignored: every name is passed with offset 0, libfuse's mode for giving a whole
// folder in one call.
int ReadDirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    std::vector<std::string> names;
    if (int error = Self().ReadDir(path, names); error != 0)
        return error;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const std::string& name : names)
        fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

// Truncates to size - 1 and always ends with NUL; for example "../.." with size 4 gives "../".
// Size 0 has no room for the terminator.
int ReadLinkOp(const char* path, char* buffer, std::size_t size)
{
    std::string target;
    if (int error = Self().ReadLink(path, target); error != 0)
        return error;
    if (size == 0)
        return -EINVAL;
    std::size_t count = std::min(target.size(), size - 1);
    std::memcpy(buffer, target.data(), count);
    buffer[count] = '\0';
    return 0;
}

// Plain files get handle 0 and stay seekable; node files get a nonzero handle and are not
// seekable, since a read returns the next report, not data at an offset.
int OpenOp(const char* path, fuse_file_info* info)
{
    std::uint64_t handle = 0;
    if (int error = Self().Open(path, handle); error != 0)
        return error;
    info->fh = handle;
    info->direct_io = 1;
    info->nonseekable = handle != 0;
    return 0;
}

int ReleaseOp(const char*, fuse_file_info* info)
{
    Self().Release(info->fh);
    return 0;
}

// With handle 0 the tree content is read at the offset; otherwise the open node is read, without
// blocking when the file was opened with O_NONBLOCK. A handle already released gives EBADF.
int ReadOp(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info* info)
{
    std::span<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(buffer), size);
    if (info->fh == 0)
        return Self().ReadFile(path, out, static_cast<std::size_t>(offset));
    auto file = Self().FileOf(info->fh);
    if (!file)
        return -EBADF;
    return file->Read(out, (info->flags & O_NONBLOCK) != 0);
}

// Only node files take writes; plain files (handle 0) and released handles give EBADF.
int WriteOp(const char*, const char* buffer, std::size_t size, off_t, fuse_file_info* info)
{
    auto file = info->fh == 0 ? nullptr : Self().FileOf(info->fh);
    if (!file)
        return -EBADF;
    return file->Write(std::span(reinterpret_cast<const std::uint8_t*>(buffer), size));
}

// On anything but an open node file this gives ENOTTY, the answer a regular file gives to an ioctl
// it does not know.
int IoctlOp(const char*, unsigned int request, void*, fuse_file_info* info, unsigned int, void* data)
{
    auto file = info->fh == 0 ? nullptr : Self().FileOf(info->fh);
    if (!file)
        return -ENOTTY;
    return file->Ioctl(request, data, Self().OutputRequestSupported());
}

// libfuse gives the poll handle to this callback to own, so it is destroyed here when no node file
// takes it.
int PollOp(const char*, fuse_file_info* info, fuse_pollhandle* handle, unsigned* events)
{
    auto file = info->fh == 0 ? nullptr : Self().FileOf(info->fh);
    if (!file)
    {
        if (handle != nullptr)
            fuse_pollhandle_destroy(handle);
        *events = POLLIN | POLLOUT;  // a plain file is always ready
        return 0;
    }
    *events = file->Poll(handle);
    return 0;
}

// Built once on first use; the same table is given to fuse_new.
const fuse_operations& Operations()
{
    static const fuse_operations operations = [] {
        fuse_operations ops{};
        ops.init = Init;
        ops.getattr = GetAttrOp;
        ops.readdir = ReadDirOp;
        ops.readlink = ReadLinkOp;
        ops.open = OpenOp;
        ops.release = ReleaseOp;
        ops.read = ReadOp;
        ops.write = WriteOp;
        ops.ioctl = IoctlOp;
        ops.poll = PollOp;
        return ops;
    }();
    return operations;
}

// Four uppercase hex digits, zero-padded: 0x1A2 gives "01A2". Eight chars hold any uint16_t plus
// the NUL.
std::string Hex4(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

}  // namespace

// Returns a reason, or nullopt when FUSE can be used: /dev/fuse must be readable and writable, and
// an unprivileged process also needs an executable fusermount3 to mount.
std::optional<std::string> HidrawFuse::Unavailable()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse cannot be opened here (" + std::string(std::strerror(errno)) + ")";
    if (::geteuid() != 0 && ::access("/usr/bin/fusermount3", X_OK) != 0)
        return "mounting FUSE needs root or fusermount3, and this runs as neither";
    return std::nullopt;
}

HidrawFuse::HidrawFuse()
{
    if (auto reason = Unavailable())
    {
        m_Error = *reason;
        return;
    }
    // mkdtemp fills in the six X in place, so the name must be a writable array.
    char folder[] = "/tmp/ostrelan-hidfuse-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
    {
        m_Error = "no temporary folder to mount on: " + std::string(std::strerror(errno));
        return;
    }
    m_MountPoint = folder;

    {
        // Built before mounting, so the first lookups already find /dev and /sys/class/hidraw,
        // even with no device served.
        std::lock_guard lock(m_Mutex);
        RebuildTreeLocked();
    }
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, "ostrelan-hidfuse");
    m_Fuse = fuse_new(&args, &Operations(), sizeof(fuse_operations), this);
    fuse_opt_free_args(&args);
    // On failure m_Fuse is left null, so the destructor does no unmounting, and the empty folder
    // is removed.
    if (m_Fuse == nullptr || fuse_mount(m_Fuse, m_MountPoint.c_str()) != 0)
    {
        m_Error = "FUSE would not mount on " + m_MountPoint.string();
        if (m_Fuse != nullptr)
            fuse_destroy(m_Fuse);
        m_Fuse = nullptr;
        std::filesystem::remove(m_MountPoint);
        return;
    }
    // The loop's end is published under m_LoopMutex, so the destructor can wait with a bound
    // instead of a join that might never return.
    m_Loop = std::thread([this] {
        fuse_loop_config* config = fuse_loop_cfg_create();
        fuse_loop_mt(m_Fuse, config);
        fuse_loop_cfg_destroy(config);
        std::lock_guard lock(m_LoopMutex);
        m_LoopEnded = true;
        m_LoopEnd.notify_all();
    });
    // Answered by the loop just started (the kernel's first request waits for it).
    struct stat mounted;
    // The kernel names each FUSE connection's control folder by the mount's minor device number;
    // if stat fails, m_Connection stays empty and no abort is possible.
    if (::stat(m_MountPoint.c_str(), &mounted) == 0)
        m_Connection = "/sys/fs/fuse/connections/" + std::to_string(minor(mounted.st_dev));
}

HidrawFuse::~HidrawFuse()
{
    if (m_Fuse != nullptr)
    {
        // Once the last file is closed, the detached mount goes and the kernel ends the connection, which ends
        // the loop. A file left open keeps it: then the connection is aborted, failing that file's calls.
        ::umount2(m_MountPoint.c_str(), MNT_DETACH);
        // For example, with a file left open by a test: up to 5 s for the loop to end by itself,
        // then an abort and up to 5 s more.
        if (!WaitForLoopEnd(std::chrono::seconds(5)) && !m_Connection.empty())
        {
            std::ofstream(m_Connection / "abort") << "1";
            WaitForLoopEnd(std::chrono::seconds(5));
        }
        if (m_LoopEnded)
        {
            // Joined before fuse_unmount and fuse_destroy, so no callback can still run on the
            // destroyed server.
            m_Loop.join();
            fuse_unmount(m_Fuse);
            fuse_destroy(m_Fuse);
        }
        else
        {
            // Nothing more can be done without hanging the test run: the server is left to the process's end.
            std::fprintf(stderr, "hidfuse: the FUSE server on %s did not stop\n", m_MountPoint.c_str());
            m_Loop.detach();
        }
        std::error_code ignored;
        std::filesystem::remove(m_MountPoint, ignored);
    }
    // Open files are taken out under the lock and destroyed after it is released, as in Release.
    std::map<std::uint64_t, std::shared_ptr<OpenNode>> files;
    {
        std::lock_guard lock(m_Mutex);
        files.swap(m_Files);
    }
}

// True if the loop ended within the timeout; the predicate also covers an end that came before the
// wait and spurious wakeups.
bool HidrawFuse::WaitForLoopEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_LoopMutex);
    return m_LoopEnd.wait_for(lock, timeout, [this] { return m_LoopEnded; });
}

void HidrawFuse::Serve(std::shared_ptr<emulator::EmulatedDevice> device)
{
    std::lock_guard lock(m_Mutex);
    m_Devices.push_back(std::move(device));
    SyncLocked();
}

// A node with no device: SyncLocked never removes it, and opening it gives a file with no
// connection.
void HidrawFuse::AddForeignNode(NodeDescription description)
{
    std::lock_guard lock(m_Mutex);
    AddNodeLocked(nullptr, emulator::Form::Application, std::move(description));
    RebuildTreeLocked();
}

// Synced first, so the names match the devices' forms now, in numeric order.
std::vector<std::string> HidrawFuse::NodeNames()
{
    std::lock_guard lock(m_Mutex);
    SyncLocked();
    std::vector<std::string> names;
    for (const auto& node : m_Nodes)
        names.push_back(node->Name);
    return names;
}

// Reaches only files open at this moment; each one fails its next read with the given errno.
void HidrawFuse::FailNextReads(int error)
{
    std::lock_guard lock(m_Mutex);
    for (auto& [handle, file] : m_Files)
        file->FailNextRead(error);
}

void HidrawFuse::AddNodeLocked(std::shared_ptr<emulator::EmulatedDevice> device, emulator::Form form,
                               NodeDescription description)
{
    // Takes the lowest free number: with hidraw0 and hidraw2 in use, the new node is hidraw1. The
    // dereference holds because every name here is built as "hidraw" plus a number.
    std::set<unsigned> used;
    for (const auto& node : m_Nodes)
        used.insert(*platform::HidrawNumber(node->Name));
    unsigned number = 0;
    while (used.contains(number))
        ++number;

    auto node = std::make_shared<Node>();
    node->Name = "hidraw" + std::to_string(number);
    // Generations only grow, so a device that comes back gets new sysfs paths even if its hidraw
    // number is reused.
    node->Generation = m_NextGeneration++;
    node->Device = std::move(device);
    node->Form = form;
    node->Description = std::move(description);
    m_Nodes.push_back(std::move(node));
    // Sorting by the parsed number keeps hidraw10 after hidraw2, which a string sort would not.
    std::sort(m_Nodes.begin(), m_Nodes.end(), [](const auto& a, const auto& b) {
        return platform::HidrawNumber(a->Name) < platform::HidrawNumber(b->Name);
    });
}

void HidrawFuse::SyncLocked()
{
    bool changed = false;
    // Nodes whose device went or changed its form go, and their open files fail.
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        const auto& node = *it;
        // Kept: nodes without a device, and nodes whose device still shows the same form. A device
        // gone Absent differs, so its node goes.
        if (!node->Device || node->Device->GetForm() == node->Form)
        {
            ++it;
            continue;
        }
        // Files already closed have expired weak pointers and are skipped.
        for (const auto& weak : node->Files)
            if (auto file = weak.lock())
                file->MarkGone();
        it = m_Nodes.erase(it);
        changed = true;
    }
    // Devices that show a form without a node get one.
    for (const auto& device : m_Devices)
    {
        emulator::Form form = device->GetForm();
        // A device whose node was erased above gets a new one here, in the same pass, for its new
        // form (for example application to loader).
        bool listed = std::any_of(m_Nodes.begin(), m_Nodes.end(), [&](const auto& node) { return node->Device == device; });
        if (listed || form == emulator::Form::Absent)
            continue;
        int collections = static_cast<int>(device->Interfaces().size());
        AddNodeLocked(device, form, DescribeEmulatedDevice(device->GetIdentity(), form, collections));
        changed = true;
    }
    // Also rebuilds when the tree is empty, so the first sync always produces one.
    if (changed || m_Tree.empty())
        RebuildTreeLocked();
}

void HidrawFuse::RebuildTreeLocked()
{
    m_Tree.clear();
    // Stores the entry, then creates any missing parent folder and adds each name once:
    // "/dev/hidraw0" adds "hidraw0" to "/dev" and "dev" to "/".
    auto put = [this](const std::string& path, Entry entry) {
        m_Tree[path] = std::make_shared<Entry>(std::move(entry));
        // Every folder on the way, each naming the next.
        std::string child = path;
        while (child != "/")
        {
            std::size_t slash = child.rfind('/');
            std::string parent = slash == 0 ? "/" : child.substr(0, slash);
            auto& folder = m_Tree[parent];
            if (!folder)
                folder = std::make_shared<Entry>();
            std::string name = child.substr(slash + 1);
            if (std::find(folder->Children.begin(), folder->Children.end(), name) == folder->Children.end())
                folder->Children.push_back(name);
            child = parent;
        }
    };
    // These exist with no node, so listing them gives an empty folder, not ENOENT.
    put("/dev", Entry{});
    put("/sys/class/hidraw", Entry{});

    for (const auto& node : m_Nodes)
    {
        const NodeDescription& description = node->Description;
        // With generation 3, vendor 0x1234, product 0xABCD and name hidraw0: usbDevice is
        // /sys/devices/usb3/3-2, hidDevice is /sys/devices/usb3/3-2/3-2:1.0/0003:1234:ABCD.0003,
        // and classLink is ../../devices/usb3/3-2/3-2:1.0/0003:1234:ABCD.0003/hidraw/hidraw0.
        const std::string usb = "usb" + std::to_string(node->Generation);
        const std::string usbDevice = "/sys/devices/" + usb + "/" + std::to_string(node->Generation) + "-2";
        const std::string hidName = "0003:" + Hex4(description.VendorId) + ":" + Hex4(description.ProductId) + "." +
                                    Hex4(static_cast<std::uint16_t>(node->Generation));
        const std::string hidDevice = usbDevice + "/" + std::to_string(node->Generation) + "-2:1.0/" + hidName;
        // Relative to /sys/class/hidraw, the two ".." lead to /sys before going into devices.
        const std::string classLink = "../../devices/" + hidDevice.substr(std::strlen("/sys/devices/")) + "/hidraw/" +
                                      node->Name;

        char revision[8];
        // Four lowercase hex digits and a newline; the 8-byte buffer also holds the NUL.
        std::snprintf(revision, sizeof revision, "%04x\n", description.Revision);
        put(usbDevice + "/bcdDevice", Entry{Entry::Kind::File, revision, nullptr, {}});
        put(hidDevice + "/uevent", Entry{Entry::Kind::File, description.Uevent(), nullptr, {}});
        put(hidDevice + "/report_descriptor",
            Entry{Entry::Kind::File,
                  std::string(description.ReportDescriptor.begin(), description.ReportDescriptor.end()), nullptr, {}});
        // From .../hidraw/hidrawN, "../.." leads back to the HID device folder that holds uevent
        // and report_descriptor.
        put(hidDevice + "/hidraw/" + node->Name + "/device", Entry{Entry::Kind::Link, "../..", nullptr, {}});
        put("/sys/class/hidraw/" + node->Name, Entry{Entry::Kind::Link, classLink, nullptr, {}});
        put("/dev/" + node->Name, Entry{Entry::Kind::NodeFile, {}, node, {}});
    }
}

// The pointer is valid only while m_Mutex is held and the tree is not rebuilt.
const HidrawFuse::Entry* HidrawFuse::FindLocked(const std::string& path) const
{
    auto found = m_Tree.find(path);
    return found == m_Tree.end() ? nullptr : found->second.get();
}

// Everything is owned by the process's effective user; node files are regular 0600 files of size
// 0, and folders have two links.
int HidrawFuse::GetAttr(const std::string& path, struct stat& st)
{
    std::lock_guard lock(m_Mutex);
    SyncLocked();
    const Entry* entry = FindLocked(path);
    if (entry == nullptr)
        return -ENOENT;
    st = {};
    st.st_nlink = 1;
    st.st_uid = ::geteuid();
    st.st_gid = ::getegid();
    switch (entry->What)
    {
    case Entry::Kind::Folder:
        st.st_mode = S_IFDIR | 0755;
        st.st_nlink = 2;
        break;
    case Entry::Kind::File:
        st.st_mode = S_IFREG | 0444;
        st.st_size = static_cast<off_t>(entry->Content.size());
        break;
    case Entry::Kind::Link:
        st.st_mode = S_IFLNK | 0777;
        st.st_size = static_cast<off_t>(entry->Content.size());
        break;
    case Entry::Kind::NodeFile:
        st.st_mode = S_IFREG | 0600;
        break;
    }
    return 0;
}

int HidrawFuse::ReadDir(const std::string& path, std::vector<std::string>& names)
{
    std::lock_guard lock(m_Mutex);
    SyncLocked();
    const Entry* entry = FindLocked(path);
    if (entry == nullptr)
        return -ENOENT;
    if (entry->What != Entry::Kind::Folder)
        return -ENOTDIR;
    names = entry->Children;
    return 0;
}

// No sync here: the link is read from the tree as last built.
int HidrawFuse::ReadLink(const std::string& path, std::string& target)
{
    std::lock_guard lock(m_Mutex);
    const Entry* entry = FindLocked(path);
    if (entry == nullptr)
        return -ENOENT;
    if (entry->What != Entry::Kind::Link)
        return -EINVAL;
    target = entry->Content;
    return 0;
}

// Three steps: find the node under the lock, connect without it, then register the file under the
// lock again.
int HidrawFuse::Open(const std::string& path, std::uint64_t& handle)
{
    std::shared_ptr<Node> node;
    {
        std::lock_guard lock(m_Mutex);
        SyncLocked();
        const Entry* entry = FindLocked(path);
        if (entry == nullptr)
            return -ENOENT;
        if (entry->What == Entry::Kind::Folder)
            return -EISDIR;
        if (entry->What != Entry::Kind::NodeFile)
        {
            handle = 0;
            return 0;
        }
        node = entry->ForNode;
    }

    // The connection is made without the lock: the device may take its own locks and notify the system.
    std::unique_ptr<platform::HidConnection> connection;
    // A node without a device gets an OpenNode with no connection.
    if (node->Device)
    {
        std::vector<platform::HidInterfaceInfo> interfaces = node->Device->Interfaces();
        if (!interfaces.empty())
            connection = node->Device->Connect(interfaces.front().InterfacePath);
        if (!connection)
            return -ENODEV;  // gone in the meantime
    }
    auto file = std::make_shared<OpenNode>(std::move(connection));

    std::lock_guard lock(m_Mutex);
    handle = m_NextHandle++;
    m_Files[handle] = file;
    // The node keeps a weak reference, so SyncLocked can mark the file gone without keeping it
    // alive.
    node->Files.push_back(file);
    ++m_Opens;
    return 0;
}

// An unknown handle, such as 0 for plain files, is ignored.
void HidrawFuse::Release(std::uint64_t handle)
{
    std::shared_ptr<OpenNode> file;
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_Files.find(handle);
        if (found == m_Files.end())
            return;
        file = std::move(found->second);
        m_Files.erase(found);
    }
    // Destroyed here, outside the lock: closing the device's connection may restart it.
}

int HidrawFuse::ReadFile(const std::string& path, std::span<std::uint8_t> out, std::size_t offset)
{
    std::lock_guard lock(m_Mutex);
    const Entry* entry = FindLocked(path);
    if (entry == nullptr)
        return -ENOENT;
    // An offset at or past the end reads 0 bytes: with 5 bytes of content, a read at 0 returns 5
    // and the next, at 5, returns 0.
    if (offset >= entry->Content.size())
        return 0;
    std::size_t count = std::min(out.size(), entry->Content.size() - offset);
    std::memcpy(out.data(), entry->Content.data() + offset, count);
    return static_cast<int>(count);
}

// The shared_ptr keeps the file alive through the caller's read or write, even if Release runs
// meanwhile.
std::shared_ptr<OpenNode> HidrawFuse::FileOf(std::uint64_t handle)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Files.find(handle);
    return found == m_Files.end() ? nullptr : found->second;
}

}  // namespace hidfuse

// A FUSE file system that stands for the system's hidraw nodes: Dev()/hidrawN files that answer open, the hidraw
// ioctls, read, write and poll as the kernel's hidraw driver does, each backed by an emulated device, and beside
// them the sysfs tree the Linux backend reads for each node (Sys()/class/hidraw/hidrawN, the HID device's uevent and
// report descriptor, the USB device's bcdDevice). Point the backend at it with platform::SetHidrawRootsForTesting.
//
// Plain FUSE files serve here, not CUSE character devices: hidraw's feature and output requests carry their
// direction and size in the request number, which is all a FUSE file's (restricted) ioctl needs, and FUSE files
// need neither /dev/cuse nor nodes in the machine's own /dev.
//
// A node follows its device: it is there while the device shows a form, is listed anew (lowest free number, as the
// kernel does) when the device comes back in another form, and goes when the device goes, with its open files
// failing as hidraw's do. The tree is brought up to date on every lookup, so a listing never lags the device.
#pragma once

#include "emulator/EmulatedDevice.h"
#include "platform/HidrawNodes.h"
#include "tests/hidfuse/NodeDescription.h"
#include "tests/hidfuse/OpenNode.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

struct fuse;

namespace hidfuse
{

class HidrawFuse
{
public:
    // Mounts on a new temporary folder; see Error() when that failed.
    HidrawFuse();
    // Unmounts and removes the folder. Files still open fail from then on.
    ~HidrawFuse();
    HidrawFuse(const HidrawFuse&) = delete;
    HidrawFuse& operator=(const HidrawFuse&) = delete;

    // Why FUSE cannot be used here (no /dev/fuse, no right to mount it); nothing when it can.
    static std::optional<std::string> Unavailable();

    bool IsMounted() const { return m_Fuse != nullptr; }
    const std::string& Error() const { return m_Error; }
    platform::HidrawRoots Roots() const { return {m_MountPoint / "dev", m_MountPoint / "sys"}; }

    // The device gets a node whenever it shows a form.
    void Serve(std::shared_ptr<emulator::EmulatedDevice> device);
    // A node of another maker's device: it opens, refuses every transfer and never sends a report.
    void AddForeignNode(NodeDescription description);

    // The names of the nodes present now ("hidraw0", ...), by number.
    std::vector<std::string> NodeNames();
    // The next read of every file open now answers -error (EINTR, EAGAIN).
    void FailNextReads(int error);
    // false: HIDIOCSOUTPUT is answered as by kernels before 5.11 (ENOTTY).
    void SetOutputRequestSupported(bool supported) { m_OutputRequest = supported; }
    // Opens of node files so far.
    int OpenCount() const { return m_Opens.load(); }

    // File system operations (called by the FUSE callbacks).
    struct Entry;
    int GetAttr(const std::string& path, struct stat& st);
    int ReadDir(const std::string& path, std::vector<std::string>& names);
    int ReadLink(const std::string& path, std::string& target);
    int Open(const std::string& path, std::uint64_t& handle);
    void Release(std::uint64_t handle);
    int ReadFile(const std::string& path, std::span<std::uint8_t> out, std::size_t offset);
    std::shared_ptr<OpenNode> FileOf(std::uint64_t handle);
    bool OutputRequestSupported() const { return m_OutputRequest; }

private:
    struct Node
    {
        std::string Name;  // "hidraw3"
        unsigned Generation = 0;
        std::shared_ptr<emulator::EmulatedDevice> Device;  // null: another maker's device
        emulator::Form Form = emulator::Form::Absent;
        NodeDescription Description;
        std::vector<std::weak_ptr<OpenNode>> Files;
    };

    // With m_Mutex held: nodes follow their devices' forms, and the tree is rebuilt when that changed anything.
    void SyncLocked();
    void AddNodeLocked(std::shared_ptr<emulator::EmulatedDevice> device, emulator::Form form,
                       NodeDescription description);
    void RebuildTreeLocked();
    const Entry* FindLocked(const std::string& path) const;

    std::filesystem::path m_MountPoint;
    bool WaitForLoopEnd(std::chrono::milliseconds timeout);

    std::string m_Error;
    fuse* m_Fuse = nullptr;
    std::filesystem::path m_Connection;  // the connection's folder in the kernel's fusectl file system
    std::thread m_Loop;
    std::mutex m_LoopMutex;
    std::condition_variable m_LoopEnd;
    bool m_LoopEnded = false;

    std::mutex m_Mutex;
    std::vector<std::shared_ptr<emulator::EmulatedDevice>> m_Devices;
    std::vector<std::shared_ptr<Node>> m_Nodes;
    std::map<std::string, std::shared_ptr<Entry>> m_Tree;
    std::map<std::uint64_t, std::shared_ptr<OpenNode>> m_Files;
    std::uint64_t m_NextHandle = 1;
    unsigned m_NextGeneration = 1;
    std::atomic<bool> m_OutputRequest{true};
    std::atomic<int> m_Opens{0};
};

}  // namespace hidfuse

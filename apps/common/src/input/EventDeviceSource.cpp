// Controllers among the kernel's event devices: the first "event*" node (in name
// order) that is a character device we may open and that has gamepad buttons. Its
// state is read with the EVIOCGKEY and EVIOCGABS queries; the event queue is drained
// so the kernel never has to drop on our behalf.

#include <orvane/appcommon/GamepadReader.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::app {
namespace {

constexpr std::size_t kBitsPerWord = sizeof(unsigned long) * CHAR_BIT;
constexpr std::array kReadAxes{ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};
constexpr std::size_t kMaxCandidates = 64; // event nodes looked at per scan

// Rounds up to whole words, as the kernel fills its bit sets in units of unsigned long: with
// 64-bit words, 65 bits take 2.
template <std::size_t Bits>
using BitWords = std::array<unsigned long, (Bits + kBitsPerWord - 1) / kBitsPerWord>;

// With 64-bit words, bit 70 is bit 6 of word 1. A bit past the end reads as not set.
template <std::size_t Bits>
bool testBit(const BitWords<Bits>& words, std::size_t bit)
{
    return bit < Bits && ((words[bit / kBitsPerWord] >> (bit % kBitsPerWord)) & 1UL) != 0;
}

// Holds at most one open device. open() picks one, and read() serves it until a query fails; by
// then the device is closed and open() may search again.
class EventDeviceSource final : public GamepadSource {
public:
    explicit EventDeviceSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~EventDeviceSource() override { close(); }

    std::optional<std::string> open() override
    {
        close();
        for (const std::filesystem::path& node : candidates()) {
            if (auto name = tryOpen(node)) {
                return name;
            }
        }
        return std::nullopt;
    }

    bool read(RawGamepadState& state) override
    {
        if (fd_ < 0) {
            return false;
        }
        drainEvents();
        // Zeroed, since the kernel may fill fewer bytes than the buffer holds.
        BitWords<RawGamepadState::kKeyCodes> keys{};
        // An unplugged device shows here as a failing query; closing it lets the next open() start
        // afresh.
        if (::ioctl(fd_, EVIOCGKEY(sizeof(keys)), keys.data()) < 0) {
            close();
            return false;
        }
        for (std::size_t code = 0; code < RawGamepadState::kKeyCodes; ++code) {
            state.pressed.set(code, testBit<RawGamepadState::kKeyCodes>(keys, code));
        }
        for (const int code : kReadAxes) {
            RawGamepadState::Axis& axis = state.axes[static_cast<std::size_t>(code)];
            // An axis the device lacks is reset to not present, so no value from an earlier device
            // stays in the state.
            axis = {};
            if (!testBit<RawGamepadState::kAxisCodes>(axesPresent_, static_cast<std::size_t>(code))) {
                continue;
            }
            input_absinfo info{};
            if (::ioctl(fd_, EVIOCGABS(code), &info) < 0) {
                close();
                return false;
            }
            axis = {info.value, info.minimum, info.maximum, true};
        }
        return true;
    }

private:
    std::vector<std::filesystem::path> candidates() const
    {
        std::vector<std::filesystem::path> nodes;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
            if (it->path().filename().string().starts_with("event")) {
                nodes.push_back(it->path());
            }
            if (nodes.size() >= kMaxCandidates) {
                break;
            }
        }
        // Sorted as text, so event10 comes before event2. The cap above applies first, in the
        // order the folder was listed.
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }

    // Only character devices: a regular file or a FIFO in the folder is never
    // opened (a FIFO could block, a file could pose as a device).
    std::optional<std::string> tryOpen(const std::filesystem::path& node)
    {
        struct stat info {};
        if (::lstat(node.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
            return std::nullopt;
        }
        // O_NONBLOCK lets drainEvents stop at an empty queue instead of waiting, and O_NOFOLLOW
        // refuses a link put there since lstat looked.
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            return std::nullopt;
        }
        BitWords<RawGamepadState::kKeyCodes> keys{};
        BitWords<RawGamepadState::kAxisCodes> axes{};
        struct stat opened {};
        // The type is asked again of the open descriptor, as the node may have been replaced since
        // lstat. BTN_GAMEPAD is the kernel's mark of a gamepad, so ordinary keyboards and mice
        // drop out here.
        if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) ||
            ::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys.data()) < 0 ||
            !testBit<RawGamepadState::kKeyCodes>(keys, BTN_GAMEPAD)) {
            ::close(fd);
            return std::nullopt;
        }
        // A device that cannot report its axes stays usable through its buttons.
        if (::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(axes)), axes.data()) < 0) {
            axes = {};
        }
        std::array<char, 256> name{};
        // One byte less than the array, so a name cut at 255 bytes still ends in a zero.
        if (::ioctl(fd, EVIOCGNAME(name.size() - 1), name.data()) < 0) {
            name = {};
        }
        // Set only after the last check, so a refused node leaves nothing behind in the object.
        fd_ = fd;
        axesPresent_ = axes;
        const std::string text(name.data());
        return text.empty() ? node.filename().string() : text;
    }

    void drainEvents() const
    {
        std::array<input_event, 64> events{};
        // Ends when read returns 0 or fails, which an empty queue does with EAGAIN; a lost device
        // is left for the next query to notice.
        while (::read(fd_, events.data(), sizeof(events)) > 0) {
        }
    }

    void close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    std::filesystem::path folder_;
    int fd_ = -1;
    BitWords<RawGamepadState::kAxisCodes> axesPresent_{};
};

} // namespace

std::unique_ptr<GamepadSource> makeEventDeviceSource(std::filesystem::path folder)
{
    return std::make_unique<EventDeviceSource>(std::move(folder));
}

} // namespace orvane::app

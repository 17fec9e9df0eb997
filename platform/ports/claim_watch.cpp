/*
 * Runs a thread beside a port claim that may block, and prints who holds the ports when the claim
 * takes too long. Destroying the watch wakes and joins the thread, so a claim that returns in time
 * leaves no output.
 */
#include "platform/ports/claim_watch.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/ports/real_ports.h"

namespace {

constexpr const char* PortTree = "/proc/sys/dev/parport/";

std::string ActiveDevice(int port) {
  std::ifstream file(PortTree + ("parport" + std::to_string(port)) + "/devices/active");
  std::string word;
  file >> word;
  return word.empty() ? "none" : word;
}

}  // namespace

// The three lists run in parallel and must be equally long. Held ports get one line each, with no
// line end after the last.
std::string HeldPortsText(const std::vector<int>& ports, const std::vector<std::string>& active,
                          const std::vector<std::string>& holders) {
  std::string text;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (active[i] == "none") continue;
    const std::string file = "/dev/parport" + std::to_string(ports[i]);
    const bool printer = active[i].starts_with("lp");
    if (!text.empty()) text += "\n";
    text += "parport" + std::to_string(ports[i]) + " (" + file + ") is held by " +
            (printer ? "the printer driver" : "another driver") + " (" + active[i] + ")";
    if (!holders[i].empty()) text += ", " + file + " open in " + holders[i];
    text += ": waiting until it lets go; ";
    text += printer ? "free the port with: sudo modprobe -r lp"
                    : "end the program that uses the port";
    text += ", or press Ctrl-C to stop waiting";
  }
  return text;
}

// The thread uses the mutex, the condition and the flag as soon as it starts, so thread_ must stay
// the last member declared: members are initialised in that order.
ClaimWatch::ClaimWatch(std::vector<int> ports)
    : ports_(std::move(ports)), thread_([this] { Watch(); }) {}

ClaimWatch::~ClaimWatch() {
  {
    // The flag is set under the mutex, so that the wake-up cannot fall between Watch's test of it
    // and its sleep. Watch holds the mutex while it prints, so a notice once begun is finished
    // before the destructor goes on.
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}

void ClaimWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (done_.wait_for(lock, HeldNoticeDelay, [this] { return finished_; })) return;
  std::vector<std::string> active, holders;
  for (int port : ports_) {
    active.push_back(ActiveDevice(port));
    holders.push_back(active.back() == "none" ? ""
                                              : PortHolders("/dev/parport" + std::to_string(port)));
  }
  // This can be empty although the claim is still out, for instance when no port numbers were
  // given or the holder let go just now.
  std::string text = HeldPortsText(ports_, active, holders);
  if (text.empty())
    text = "a parallel port is held by another driver: waiting until it lets go, or press "
           "Ctrl-C to stop waiting";
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    std::fprintf(stderr, "z8prog: %s\n", text.substr(start, end - start).c_str());
    start = end == std::string::npos ? text.size() : end + 1;
  }
  std::fflush(stderr);
}

std::vector<int> ListedPortNumbers() {
  std::vector<int> ports;
  DIR* tree = opendir("/proc/sys/dev/parport");
  if (tree == nullptr) return ports;
  while (const dirent* entry = readdir(tree)) {
    const std::string name = entry->d_name;
    // Takes names of parport and one to three digits, so parport12 gives 12, other entries drop
    // out, and the number fits an int.
    if (!name.starts_with("parport") || name.size() == 7 || name.size() > 10) continue;
    if (name.find_first_not_of("0123456789", 7) != std::string::npos) continue;
    ports.push_back(std::stoi(name.substr(7)));
  }
  closedir(tree);
  std::sort(ports.begin(), ports.end());
  return ports;
}

#include "platform/ports/port_holder.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>

#include "platform/ports/real_ports.h"

std::string PortActiveDevice(int number) {
  std::ifstream file("/proc/sys/dev/parport/parport" + std::to_string(number) + "/devices/active");
  std::string word;
  file >> word;
  return word.empty() ? "none" : word;
}

std::string HeldPortText(int number, const std::string& active, const std::string& holders) {
  const std::string file = "/dev/parport" + std::to_string(number);
  const bool printer = active.starts_with("lp");
  std::string text = "parport" + std::to_string(number) + " (" + file + ") is held by " +
                     (printer ? "the printer driver" : "another driver or program") + " (" +
                     active + ")";
  if (!holders.empty()) text += ", " + file + " open in " + holders;
  text += ", and a claim of it would wait for it and stop every other parallel port's "
          "program meanwhile: ";
  text += printer ? "let it finish or free the port with: sudo modprobe -r lp"
                  : "end the program that uses the port, then try again";
  return text;
}

bool OnlyThisProgram(const std::vector<PortHolder>& holders) {
  std::ifstream self("/proc/self/comm");
  std::string name;
  std::getline(self, name);
  if (holders.empty() || name.empty()) return false;
  for (const PortHolder& holder : holders)
    if (holder.name != name) return false;
  return true;
}

std::vector<int> ListedPortNumbers() {
  std::vector<int> ports;
  DIR* tree = opendir("/proc/sys/dev/parport");
  if (tree == nullptr) return ports;
  while (const dirent* entry = readdir(tree)) {
    const std::string name = entry->d_name;
    if (!name.starts_with("parport") || name.size() == 7 || name.size() > 10) continue;
    if (name.find_first_not_of("0123456789", 7) != std::string::npos) continue;
    ports.push_back(std::stoi(name.substr(7)));
  }
  closedir(tree);
  std::sort(ports.begin(), ports.end());
  return ports;
}

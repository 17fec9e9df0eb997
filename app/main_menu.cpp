#include "app/main_menu.h"

#include "screen/text.h"

// Program, File and Setup open at once in pulled-down mode; Edit and Quit wait for Enter.
constexpr bool OpensAtOnce = true;
constexpr BarRecord MainMenuItems = {MainMenuCount, {{
    {},
    {3, " Program ", OpensAtOnce},
    {18, "   File   ", OpensAtOnce},
    {33, "    Edit   "},
    {49, "   Setup   ", OpensAtOnce},
    {65, "    Quit    "},
    {},
}}};

namespace {

using MainHelpLine = PaddedLine<76>;
constexpr MainHelpLine MainHelpLines[] = {
    " Blank : Compare :  Read  : Program : Lock",
    " Load  : Save    :  Fill  : Shell",
    " Edit data in buffer",
    " Select LPT : File Type : Load method : Device Type",
    " Exit program",
};

}  // namespace

constexpr MenuHelp MainMenuHelp = {
    "",           MainHelpLines[0], MainHelpLines[1], MainHelpLines[2], MainHelpLines[3],
    MainHelpLines[4], "",
};

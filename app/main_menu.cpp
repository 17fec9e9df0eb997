#include "app/main_menu.h"

#include "screen/text.h"

// Program, File and Setup open at once in pulled-down mode; Edit and Quit wait for Enter.
constexpr bool OpensAtOnce = true;
const MenuRecord MainMenuItems = {MainMenuCount, {{
    {},
    {3, " Program ", OpensAtOnce},
    {18, "   File   ", OpensAtOnce},
    {33, "    Edit   "},
    {49, "   Setup   ", OpensAtOnce},
    {65, "    Quit    "},
    {},
}}};

static constexpr std::size_t MainHelpWidth = 76;

const MenuHelp MainMenuHelp = {
    "",
    PaddedText(" Blank : Compare :  Read  : Program : Lock", MainHelpWidth),
    PaddedText(" Load  : Save    :  Fill  : Shell", MainHelpWidth),
    PaddedText(" Edit data in buffer", MainHelpWidth),
    PaddedText(" Select LPT : File Type : Load method : Device Type", MainHelpWidth),
    PaddedText(" Exit program", MainHelpWidth),
    "",
};

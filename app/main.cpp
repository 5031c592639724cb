/*
 * Exits with status 1 and the reason on stderr when no display is available; otherwise it sets the
 * program's desktop identity and icon, creates the main window into Form1, and runs the event
 * loop.
 */
#include "app/AppIdentity.h"
#include "toolkit/TApplication.h"
#include "app/TForm1.h"

#include <cstdio>
#include <string>

int main()
{
    std::string problem;
    if (!TApplication::DisplayAvailable(problem)) {
        std::fprintf(stderr, "formautosize: %s\n", problem.c_str());
        return 1;
    }
    TApplication application;
    Application->Initialize();
    Application->SetDesktopEntry(app::kDesktopEntry);
    Application->SetIcon(app::kIcon, app::kIconSize);
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}

/*
 * Holds the process-wide application object. Construction starts the platform and publishes the
 * object in Application, and destruction frees owned components before stopping the platform. The
 * first form created becomes the main form, which Run shows before the event loop starts. Errors
 * go through a replaceable presenter, which by default opens the platform's error box over the
 * main form.
 */
#include "toolkit/TApplication.h"

#include "toolkit/Peer.h"
#include "toolkit/TForm.h"

TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr)
{
    toolkit::platform().Start();
    presenter_ = [this](const std::string& title, const std::string& message) {
        toolkit::platform().ShowError(title, message, mainForm_);
    };
    Application = this;
}

TApplication::~TApplication()
{
    DestroyComponents();
    // Cleared only while it still points here, so a later application object stays published.
    if (Application == this)
        Application = nullptr;
    toolkit::platform().Stop();
}

void TApplication::Initialize() {}

void TApplication::SetDesktopEntry(const std::string& id) { toolkit::platform().SetDesktopEntry(id); }

void TApplication::SetIcon(const unsigned char* image, std::size_t size) { toolkit::platform().SetIcon(image, size); }

bool TApplication::DisplayAvailable(std::string& problem) { return toolkit::platform().DisplayAvailable(problem); }

void TApplication::FormCreated(TForm& form)
{
    if (!mainForm_)
        mainForm_ = &form;
    form.AfterConstruction();
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    toolkit::platform().Run();
}

void TApplication::ProcessMessages() { toolkit::platform().ProcessEvents(); }

std::string TApplication::ErrorBoxText(const std::string& message)
{
    // "Done" becomes "Done.", while "Failed!" and "x." stay as they are, since '!' and '.' do not
    // sort after '.'. An empty message stays empty.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void TApplication::ShowException(const std::exception& error)
{
    if (showingError_)
        return;
    showingError_ = true;
    // A presenter that throws is silenced, so the flag is always reset and the next error can be
    // shown.
    try {
        presenter_(title_, ErrorBoxText(error.what()));
    } catch (...) {
    }
    showingError_ = false;
}

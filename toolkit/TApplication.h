#pragma once

#include "toolkit/TComponent.h"

#include <exception>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class TForm;

// The application object: it brings up the windowing system, creates the main
// form, runs the event loop, and shows what a handler raised (handlers are
// called through toolkit/Dispatch.h) in the standard error box.
class TApplication : public TComponent {
public:
    // Shows an error message to the user; swappable so that tests can record
    // messages instead of blocking on a modal box.
    using ErrorPresenter = std::function<void(const std::string& title, const std::string& message)>;

    // Brings up the windowing system. Where it cannot be reached the process
    // ends with a message saying so; check DisplayAvailable first to say it
    // more kindly.
    TApplication();
    ~TApplication() override;

    // False, with the reason and what to do in `problem`, when there is
    // plainly no display to show a window on.
    static bool DisplayAvailable(std::string& problem);

    void Initialize();

    // Who the program is to the desktop, set before the main form is made:
    // the name of its desktop entry (without ".desktop"), which becomes the
    // window's class and application id so that docks and task bars group
    // the window with its menu entry; and the icon its windows carry, as
    // the bytes of an image file (SVG or PNG).
    void SetDesktopEntry(const std::string& id);
    void SetIcon(const unsigned char* image, std::size_t size);

    // Creates the main form (the first one created) and hands it over to the
    // application, which owns it. The form's OnCreate has run when this returns.
    template <typename Form>
    void CreateForm(Form*& reference)
    {
        reference = new Form(this);
        FormCreated(*reference);
    }

    // Shows the main form and runs the event loop until it is closed.
    void Run();
    // Handles the events that are waiting (the windowing system's, and the
    // work handlers left for the event loop), and returns.
    void ProcessMessages();

    const std::string& Title() const { return title_; }

    // Shows an exception's message in the error box, with "." appended when
    // its last character sorts after ".". While a box is open, a further
    // failure is not shown: the open box already tells the user, and a drag
    // of the window border would otherwise stack one box on another.
    void ShowException(const std::exception& error);

    // The text the error box shows for a message.
    static std::string ErrorBoxText(const std::string& message);

    void SetErrorPresenter(ErrorPresenter presenter) { presenter_ = std::move(presenter); }

private:
    void FormCreated(TForm& form);

    std::string title_ = "FormAutoSize";
    TForm* mainForm_ = nullptr;
    ErrorPresenter presenter_;
    bool showingError_ = false;
};

// The application object of this process, while one exists.
extern TApplication* Application;

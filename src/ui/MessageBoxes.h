#pragma once

#include <QString>

#include <exception>
#include <functional>

// The three kinds of box the program shows, and the guard that turns any failure of a
// command into the error box, so that no exception ever reaches the Qt event loop.
namespace salesman::ui {

// The application title: caption of the main window, of the plain box and of the error box.
QString ApplicationTitle();

// Plain box: application title as caption, no icon, one "OK" button, centred on the screen.
void ShowPlainMessage(const QString& text);

enum class Answer { Yes, No, Cancel };

// Confirmation box: caption "Confirm", question icon, "&Yes" (default), "&No", "Cancel";
// Esc and closing the box by its frame count as Cancel.
Answer AskConfirmation(const QString& question);

// Error box: application title as caption, error icon, one OK button; the message gets a
// full stop when its last character sorts after ".".
void ShowErrorMessage(const QString& message);
QString WithFullStop(const QString& message);

// Runs one command or dialog handler; any exception it throws is shown in the error box.
void RunGuarded(const std::function<void()>& command);

// Test hooks: while an interceptor is installed, no box is shown. It receives the kind of
// box ("plain", "confirm", "error") and the text, and returns the answer of a confirmation.
using MessageInterceptor = std::function<Answer(const QString& kind, const QString& text)>;
void SetMessageInterceptor(MessageInterceptor interceptor);  // empty function: boxes again

}  // namespace salesman::ui

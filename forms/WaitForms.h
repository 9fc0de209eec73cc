#pragma once
// The two wait windows: the wait form FBekle ("Lütfen Bekleyiniz...") shown by
// ShowWaitForm until CloseWaitForm, and the small stay-on-top loading form with a
// nesting counter, closed one level at a time (also by EndWaitCursor).
#include "FormML.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class QGroupBox;
class QLabel;
class QTimer;

// The wait form. It has no behaviour of its own; a single instance at most (FBekle()).
class TFBekle : public TFormML {
    Q_OBJECT
public:
    explicit TFBekle(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Lmsg = nullptr;
};

// The open wait form; null while none is open.
TFBekle* FBekle();
// Creates the wait form (named "FBekle") unless it is open; the open one.
TFBekle* CreateFBekle();

// Runs a blocking call that cannot yield (a SOAP or SMS exchange) on a worker thread
// while the window's thread keeps painting and handling its events. Called on the
// window's thread, it shows a wait form of its own ("Lütfen Bekleyiniz...", the text and
// an "İptal" button, modal to the program) until the work ends; "İptal", or closing the
// form, sets the flag that the work watches, and the work ends as it sees fit (a
// transfer is aborted). Called on any other thread, or without a window system, the
// work runs at once on the calling thread. An exception of the work is thrown here, on
// the calling thread.
void RunWithWaitForm(const QString& text, const std::function<void(const std::atomic_bool& cancelled)>& work);

class TFLoadingForm;

// The loading form's holder: exists while the loading form is in use.
struct TLoadingFormTh {
    int FSay = 0;                              // nesting counter
    QPointer<TFLoadingForm> FLoadingForm;      // the form it owns
    QString FCaption;                          // the current message
};

// A borderless stay-on-top box with a moving picture and one line of text.
class TFLoadingForm : public QWidget {
    Q_OBJECT
public:
    explicit TFLoadingForm(QWidget* parent = nullptr);
    ~TFLoadingForm() override;

    QGroupBox* cxGroupBox1 = nullptr;
    QLabel* lblMessage = nullptr;
    QWidget* Image1 = nullptr;                 // the animation
    QTimer* Timer1 = nullptr;                  // 2 s, off until IdleApp

    void FormCreate();
    void Timer1Timer();
    void cxGroupBox1DblClick();
    bool Animating() const;

    // Shows the form with the translated text (creating it when none is open); counts
    // one level more when AInc.
    static void ShowWait(const QString& s, bool AInc);
    // One level less; at none the form is closed and freed (at once hidden, deleted by
    // the event loop). Nothing without a form.
    static void CloseWait();
    // Closes one level every two seconds from now on while the form stays.
    static void IdleApp();
    static bool isShowing();
    // Puts the form into the topmost band or out of it without activating it.
    static void SetOnTop(bool AValue);
    // The class-level holder; null while no loading form is in use.
    static TLoadingFormTh* Holder();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

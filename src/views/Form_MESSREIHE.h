#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Form_MESSREIHE;
}

namespace quentaris {

// "Messreihe starten": the interval, the shortest one the bus allows, OK and Abbrechen. OK
// starts the series; when the start is refused (it has told the user why) the dialog stays.
class Form_MESSREIHE final : public QDialog {
    Q_OBJECT
public:
    using Start = std::function<bool(int intervalSeconds)>;

    Form_MESSREIHE(int intervalSeconds, int shortestSeconds, Start start,
                   QWidget* parent = nullptr);
    ~Form_MESSREIHE() override;

    void accept() override;

private:
    std::unique_ptr<Ui::Form_MESSREIHE> ui_;
    Start start_;
};

} // namespace quentaris

#pragma once
#include "common/ui/FormDialog.h"
#include "registrar/exams/ExamControl.h"

namespace oa {

class RowsModel;

// "考试情况明细": who takes part in one exam, when they logged in from where and when they handed in.
class TFormKaoShiMingXi : public FormDialog {
    Q_OBJECT
public:
    TFormKaoShiMingXi(ExamControl& exams, int examId, const QString& name, const QString& subject, const QString& paper,
                      QWidget* parent = nullptr);

    RowsModel* model() const { return model_; }

private:
    RowsModel* model_;
};

}  // namespace oa

#include "Segy/SegyWidget.h"

#include "Segy/SegyDictionaryEditorWidget.h"
#include "Segy/SegyScanRawHeaderWidget.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace Velmora {

namespace {

// The value-type combo's items, in order, by type code.
const int32_t kRawTypes[] = {DataType::Int32, DataType::Int16, DataType::FloatIBM, DataType::FloatIEEE};

QVBoxLayout* groupLayout(QGroupBox* box)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    return layout;
}

} // namespace

SegyWidget::SegyWidget(bool parserTabs, bool unused)
    : m_segy(std::make_shared<Segy>()), m_dictionary(SegyDictionary::instance())
{
    // The parser and viewer tabs come with the export tools; until then both sets are these two.
    (void)parserTabs;
    (void)unused;
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(buildHeaderDisplay());
    m_editor = new SegyDictionaryEditorWidget(m_segy, m_dictionary);
    splitter->addWidget(m_editor);
    addTab(splitter, "Select SEG-Y file, define dictionary");
    m_scanWidget = new SegyScanRawHeaderWidget(m_segy, m_dictionary);
    addTab(m_scanWidget, "Scan header ranges");
    Tools_Qt::fontResize(m_fileLabel, 2, false);
}

SegyWidget::~SegyWidget() = default;

QWidget* SegyWidget::buildHeaderDisplay()
{
    auto* display = new QWidget;
    auto* layout = new QVBoxLayout(display);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* open = new QPushButton("Select SEG-Y file");
    connect(open, &QPushButton::clicked, this, &SegyWidget::open);
    buttons->addWidget(open);
    buttons->addSpacing(30);

    auto* exportButton = new QPushButton("Export options");
    auto* exportMenu = new QMenu(exportButton);
    Tools_Qt::action(exportMenu, "Export small portion", this, SLOT(exportPiece()));
    Tools_Qt::action(exportMenu, "Break SEG-Y into equal segments", this, SLOT(exportChunks()));
    Tools_Qt::action(exportMenu, "Break SEG-Y into equal segments - shot order", this, SLOT(exportShotChunks()));
    Tools_Qt::action(exportMenu, "Convert into numpz", this, SLOT(exportNumPZ()));
    Tools_Qt::action(exportMenu, "Create SEGY filtered using header", this, SLOT(exportFiltered()));
    Tools_Qt::action(exportMenu, "Break into multiple segy files using two headers", this, SLOT(export_two_header()));
    Tools_Qt::action(exportMenu, "Generate SQLite prestack storage database file", this, SLOT(exportSQLITE()));
    exportButton->setMenu(exportMenu);
    buttons->addWidget(exportButton);

    auto* syntheticButton = new QPushButton("Synthetic generation");
    auto* syntheticMenu = new QMenu(syntheticButton);
    Tools_Qt::action(syntheticMenu, "Create 3D synthetic", this, SLOT(create_synthetic_3D()));
    Tools_Qt::action(syntheticMenu, "Create collection of random synthetic 2D lines", this, SLOT(create_synthetic_2D()));
    syntheticButton->setMenu(syntheticMenu);
    buttons->addWidget(syntheticButton);

    m_fileLabel = new ColorLabel;
    m_fileLabel->setAlignment(Qt::AlignCenter);
    buttons->addWidget(m_fileLabel, 10);

    auto* panes = new QSplitter(Qt::Horizontal);
    layout->addWidget(panes, 10);

    auto* ebcdicBox = new QGroupBox("EBCDIC header");
    m_ebcdicList = new QListWidget;
    QFont courier("Courier");
    courier.setStyleHint(QFont::Monospace);
    m_ebcdicList->setFont(courier);
    groupLayout(ebcdicBox)->addWidget(m_ebcdicList, 10);
    panes->addWidget(ebcdicBox);

    auto* headerBox = new QGroupBox("SEG-Y file header");
    m_fileHeaderTable = new SimpleTableWidget;
    groupLayout(headerBox)->addWidget(m_fileHeaderTable, 10);
    panes->addWidget(headerBox);

    auto* rawBox = new QGroupBox("Trace header data");
    auto* rawLayout = groupLayout(rawBox);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    rawLayout->addLayout(row);
    m_rawTypeCombo = new QComboBox;
    for (int32_t code : kRawTypes)
        m_rawTypeCombo->addItem(QString::fromStdString(DataTypeTools::description(code)));
    connect(m_rawTypeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SegyWidget::rawTypeCombo);
    row->addWidget(m_rawTypeCombo, 2);
    auto* firstLabel = new QLabel("First:");
    firstLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(firstLabel);
    m_firstTraceEdit = new QLineEdit("1");
    connect(m_firstTraceEdit, &QLineEdit::returnPressed, this, &SegyWidget::reloadAll);
    row->addWidget(m_firstTraceEdit, 2);
    auto* countLabel = new QLabel("Count");
    countLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(countLabel);
    m_traceCountLabel = new QLabel;
    m_traceCountLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_traceCountLabel, 2);
    m_rawTable = new SimpleTableWidget;
    rawLayout->addWidget(m_rawTable, 10);
    panes->addWidget(rawBox);
    return display;
}

std::string SegyWidget::prestackDatabasePath(const std::string& segyPath)
{
    if (segyPath.empty())
        return {};
    // Only the file name's last suffix goes: a dot in a folder or a leading dot stays.
    const QFileInfo info(QString::fromStdString(segyPath));
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? name.left(dot) : name;
    return (info.absolutePath() + "/" + base + ".db").toStdString();
}

void SegyWidget::open()
{
    const QString path = Tools_Path::instance()->getOpenFileName(this, "Select SEG-Y file", QString());
    if (path.isEmpty())
        return;
    m_fileLabel->setTextBlue(path.toHtmlEscaped());
    m_segy->setFileName(path.toStdString());
    std::string name;
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        name = m_segy->m_fileName;
    }
    m_prestackDatabasePath = prestackDatabasePath(name);
    reloadAll();
    m_editor->handleFileNameChanged();
}

void SegyWidget::reloadAll()
{
    m_traceCountLabel->setText(QString::number(m_segy->traceCount()));
    std::shared_ptr<Table> headerTable;
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        headerTable = m_segy->m_headerTable;
    }
    m_fileHeaderTable->setTable(headerTable, true, true);
    m_ebcdicList->clear();
    for (const auto& line : m_segy->ebcdicStringList())
        m_ebcdicList->addItem(QString::fromLatin1(line.c_str()));
    const int first = Tools_Qt::getIntLimits(m_firstTraceEdit, 1, 1, 10000000) - 1;
    const int item = std::max(0, m_rawTypeCombo->currentIndex());
    m_rawTable->setTable(m_segy->rawTraceHeaders(first, 5, kRawTypes[item]), true, true);
}

void SegyWidget::rawTypeCombo(int)
{
    reloadAll();
}

void SegyWidget::handleFilesChanged()
{
    m_fileLabel->setText("<font color=blue>" + QString::fromStdString(m_segy->m_fileName).toHtmlEscaped() + "</font>");
    m_editor->handleFileNameChanged();
    reloadAll();
}

void SegyWidget::handleParserModified() {}

void SegyWidget::create_synthetic_3D()
{
    Tools_Qt::create_synthetic_3D();
}

void SegyWidget::create_synthetic_2D()
{
    Tools_Qt::create_synthetic_2D();
}

// Seams of the export tools, which bring their bodies.
void SegyWidget::export_two_header() {}
void SegyWidget::exportUsingPolygon() {}
void SegyWidget::exportChunks() {}
void SegyWidget::exportShotChunks() {}
void SegyWidget::exportNumPZ() {}
void SegyWidget::exportPiece() {}
void SegyWidget::exportFiltered() {}
void SegyWidget::exportSQLITE() {}
void SegyWidget::test_sqlite() {}

} // namespace Velmora

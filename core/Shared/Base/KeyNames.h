/*
 * Declares one global std::string constant per key, grouped into one namespace per list, together
 * with the entry type through which the whole vocabulary can be walked. Each list is a macro that
 * takes two other macros, K and V, and applies one of them to every entry. Here both are bound to
 * extern declarations, and another expansion can bind them to definitions or table rows without
 * restating a name. Code that knows its key at compile time names the constant, while code that
 * must search or list the keys goes through keyNameEntries(). A key is therefore added or renamed
 * in its list alone, and every expansion follows.
 */
#pragma once

#include <span>
#include <string>
#include <string_view>

// The key lists stay defined after this header: KeyNames.cpp expands them once more to define
// the constants, so that the library holds one copy of each text.

// The shared names of store keys, table and column names, event names, launch codes and a few
// user-visible texts, so that the writer and the reader of a key spell it the same way.
//
// Each list below is the single source of one namespace: K(name) is a key whose text is its own
// name, V(name, text) a key whose text differs. The same list defines the constants and the
// key table, so the two cannot drift apart.

#define QUANDOR_KEYS_JOB_STRINGS(K, V) \
    K(JobName) \
    K(StartDate) \
    K(EndDate) \
    K(ElapsedTime) \
    K(Status) \
    K(Running) \
    K(Finished) \
    K(Success) \
    K(Failed) \
    K(Result) \
    K(Percent) \
    K(Current) \
    K(PID) \
    K(Type) \
    K(Merge_Name) \
    K(QuandorPath) \
    K(ModelName) \
    K(Comments)

// The entries stand without commas or semicolons, because whatever K and V expand to brings its
// own. No // comment can go between them: the backslashes join the lines before comments are
// removed, so it would swallow the rest of the list. A name may stand only once per list, since
// the expansion that defines the constants would otherwise define one twice. Near-twins such as
// Sample0 and Sample_0, or SampleInterval and Sample_Interval, are separate keys with separate
// texts. Renaming a K entry also changes its text, so data written under the old text is no longer
// found by the new constant.
#define QUANDOR_KEYS_WG(K, V) \
    K(WindowLayout) \
    K(WindowLayoutStandard) \
    K(WindowLayoutNew) \
    K(DatasetConnections) \
    K(PSQL_DatasetConnections) \
    K(HDF5_DatasetConnections) \
    K(PDS_DatasetConnections) \
    K(Seismic_DatasetConnections) \
    K(DateModified) \
    K(DateCreated) \
    K(Sample0) \
    K(SampleInterval) \
    K(SamplesPerTrace) \
    K(SampleMin) \
    K(SampleMax) \
    K(TraceSampleMin) \
    K(TraceSampleMax) \
    K(IOM_StorageMethod) \
    K(ArrayLengthI) \
    K(ArrayLengthC) \
    K(ArrayLengthZ) \
    K(WindowedNoise) \
    K(Compression) \
    K(TwoByte) \
    K(Uncompressed) \
    K(Stack) \
    K(Gathers) \
    K(Order) \
    K(Type) \
    K(Prestack) \
    K(Headers) \
    K(Data) \
    K(Tables) \
    K(GeometryTables) \
    K(TraceTable) \
    K(HasConflicts) \
    K(ShotLineShift) \
    K(StationLineShift) \
    K(None) \
    K(LineShiftShot) \
    K(LineShiftStation) \
    K(SolutionDirty) \
    K(ModelDirty) \
    K(ProbabilityPicks) \
    K(ProbPick) \
    K(Analysis_DV) \
    K(Analysis_DF) \
    K(Analysis_NumF) \
    K(Analysis_NumV) \
    K(MaxShotOffset) \
    K(DT_Prob_Time_) \
    K(DT_Prob_StdDev_) \
    K(DT_Prob_Logit_) \
    K(DT_Prob_Alpha_) \
    K(MinLineFold) \
    K(BinSize) \
    K(MaxFrequency) \
    K(MinVelocity) \
    K(NumAzimuth) \
    K(MaxVelocity) \
    K(Feet) \
    K(Meters) \
    K(Units) \
    K(VerticalProfile) \
    K(VerticalProfiles) \
    K(Trend_Velocity) \
    K(Trend_Time) \
    K(Primary) \
    K(Secondary) \
    K(StartX) \
    K(StartY) \
    K(EndX) \
    K(EndY) \
    K(Sort) \
    K(Shot) \
    K(ShotID) \
    K(ShotRow) \
    K(ShotGather) \
    K(Station) \
    K(StationID) \
    K(StationRow) \
    K(StationGather) \
    K(Stream) \
    K(SuggestionsOn) \
    K(TimeWindow_TimeShift) \
    V(ShotTableFileName, "shot.table") \
    V(StationTableFileName, "station.table") \
    K(Temp) \
    K(TempID) \
    K(Sqlite) \
    K(SqliteID) \
    K(Database) \
    K(CounterMin) \
    K(CounterMax) \
    K(Trace) \
    K(TraceID) \
    K(TraceCode) \
    K(TraceRow) \
    K(Counter) \
    K(CMP) \
    K(Counter_Sorvane) \
    K(AzimuthCone) \
    K(ApplyTimeLimits) \
    K(ApplyAzimuth) \
    K(PickEvent) \
    K(Peak) \
    K(Trough) \
    K(PlusToMinus) \
    K(MinusToPlus) \
    K(Pick) \
    K(Pick_User) \
    K(Pick_Back1) \
    K(Pick_Back2) \
    K(Pick_Back3) \
    K(Pick_Back4) \
    K(Pick_Back5) \
    K(Pick_Back6) \
    K(Pick_NN) \
    K(Pick_NN1) \
    K(Pick_NN2) \
    K(Pick_NN3) \
    K(Pick_Threshhold) \
    K(Pick_NearestTime) \
    K(Pick_AmplitudeOnset) \
    K(Pick_Time) \
    K(Pick_TomoPredicted) \
    K(Pick_Stack) \
    K(Pick_CrossCorr) \
    K(AnalysisPickShift) \
    K(Pick_Name) \
    K(Pick_From) \
    K(Pick_To) \
    K(Residual) \
    K(LineNumber) \
    K(PointNumber) \
    K(PointIndex) \
    K(Easting_Initial) \
    K(Northing_Initial) \
    K(Elevation_Initial) \
    K(DistanceMoved) \
    K(DirectionMoved) \
    K(Easting) \
    K(Northing) \
    K(Elevation) \
    K(ElevationIndex) \
    K(Polarity) \
    K(Polarity_Old) \
    K(Depth) \
    K(Uphole) \
    K(WaterDepth) \
    K(WaterBottom) \
    K(WaterVelocity) \
    K(Killed) \
    K(GeometryError_Distance) \
    K(GeometryError_Azimuth) \
    K(Analysis_UseGrid) \
    K(Analysis_Anisotropy) \
    K(Anisotropy_Percent) \
    K(Anisotropy_Azimuth) \
    K(Anisotropy_Fold) \
    K(Surface) \
    K(AcquisitionElevation) \
    K(PrismNumZ) \
    K(PrismBottomZ) \
    K(PrismBottomTopRatio) \
    K(PrismCenterZ) \
    K(PrismHeight) \
    K(Tx) \
    K(Ty) \
    K(Tz) \
    K(Txx) \
    K(Txy) \
    K(Txz) \
    K(Tyy) \
    K(Tyz) \
    K(Tzz) \
    K(LCMoveoutTrendDisplay) \
    K(LCMoveoutTrendAzimuthDisplay) \
    K(LCProfileWidget) \
    K(LCProfileViewerWidget) \
    K(LCStackCompareWidget) \
    K(LCPickerWidget) \
    K(LCStackWidget) \
    K(LCDXDYWidget) \
    K(LCVelPickerWidget) \
    K(LCDelayTimeWidget) \
    K(LCSegyMapEditor) \
    K(LCVerticalProfiles) \
    K(LCASCIIImportDatabase) \
    K(LCTCPServerWidget) \
    K(LCRefractionProject) \
    K(LCSWIMainWindow) \
    K(LCProjectDatabaseWidget) \
    K(LCImageProject) \
    K(LCImageProject_Stack) \
    K(LCImageProject_Gather) \
    K(LCImageProject_Velocity) \
    K(LCAANSMapWidget) \
    K(LCVNSMapWidget) \
    K(LCVNSProfileWidget) \
    K(LCWellCollectionWidget) \
    K(LCUpholeSurveyWidget) \
    K(LCSorvaneTrainingWidget) \
    K(LCGravityModelWidget) \
    K(LCGravityProjectWidget) \
    K(LCGravityItemWidget) \
    K(LCGravityGridWidget) \
    K(LCUpholeProjectWidget) \
    K(LCViewingApplication) \
    K(Inline) \
    K(Crossline) \
    K(CdpX) \
    K(CdpY) \
    K(RayPath_Coverage) \
    K(RayPath_MinOffset) \
    K(RayPath_MaxOffset) \
    K(RayPath_TravelTime) \
    K(RayPath_PathLength) \
    K(CIG_Pick_Pick) \
    K(CIG_Pick_Pred_Parabola) \
    K(CIG_Pick_Corr) \
    K(CIG_Pick_Utility) \
    K(CIG_Pick_Valid) \
    K(CIG_Pick_Ignore) \
    K(ClassName) \
    K(ProcessID) \
    K(ProcessMPI) \
    K(ProcessMPI_AANS) \
    K(ProcessMPI_VNS_Blocks) \
    K(ProcessMPI_VNS) \
    K(ProcessMPI_DT) \
    K(ProcessMPI_Flow) \
    K(ProcessMPI_Test) \
    K(HostName) \
    K(UUID) \
    K(Datum_Final) \
    K(Datum_Intermediate) \
    V(Statics_Prefix, "Statics_") \
    K(Statics_Elevation) \
    K(Statics_RepVel) \
    K(Correction_WaterBottom) \
    K(Correction_Uphole) \
    V(DescriptionFile, "Description.file") \
    K(Description) \
    K(Blobs) \
    K(Scalar) \
    K(ElevationScalar) \
    K(CoordinateScalar) \
    K(TimeScalar) \
    K(IndexInFile) \
    K(TraceNumber) \
    K(File) \
    K(FileID) \
    K(FileName) \
    K(FileType) \
    V(FileType_Segy, "Segy") \
    V(FileType_None, "None") \
    V(FileType_Compressed, "Compressed") \
    K(DTA_Analysis) \
    K(DTA_Analysis_Sequence) \
    K(DTA_Analysis_JustDT) \
    K(DTA_Analysis_JustV) \
    K(DTA_AnalysisTree) \
    K(DTA_MaxAnalysisBranch) \
    K(Branch) \
    K(PredictedDelayTime) \
    K(DelayTime) \
    K(ModelGrid) \
    K(ProfileCollectionName) \
    K(ModelName_DelayTime) \
    K(ModelName_SWI) \
    K(ModelName_VNS) \
    K(ModelName_AANS) \
    K(VelocityVersionName) \
    K(DictionaryFileName) \
    K(SegyFileName) \
    K(VolumeType) \
    K(Sample_0) \
    K(Sample_Interval) \
    K(BinCount) \
    K(Polygon_ShotMethod) \
    K(Polygon_StationMethod) \
    K(Polygon_CdpMethod) \
    K(Offset_Method) \
    K(ConnectionID) \
    K(UpdateTime) \
    K(UpdateError) \
    K(DatasetMethod) \
    K(DatasetMethod_Standard) \
    K(DatasetMethod_HDF5) \
    K(DatasetMethod_SQLite) \
    K(DatasetMethod_PDS) \
    K(DatasetMethod_PSQL) \
    K(DatasetMethod_Seismic) \
    K(DataSource) \
    K(GLI) \
    K(BinaryPicks) \
    K(Segy) \
    K(PSQL_Prestack) \
    K(HDF5_Prestack) \
    K(PDS_Prestack) \
    K(Seismic_Prestack) \
    K(Brenlow) \
    K(DxDySorts) \
    K(HasSeismic) \
    K(FoldMap) \
    K(MinIndexX) \
    K(MaxIndexX) \
    K(MinIndexY) \
    K(MaxIndexY) \
    K(DX_DY_Sorts) \
    K(JobCreationDate) \
    K(QuandorPathList) \
    K(QuandorPath) \
    K(PickModified) \
    K(ShotKilled) \
    K(StationKilled) \
    K(TraceKilled) \
    K(Show_KilledFlags) \
    K(SampleCount) \
    K(MinTime) \
    K(MaxTime) \
    K(StackFold) \
    K(StackPick) \
    K(MinOffset) \
    K(MaxOffset) \
    K(Name) \
    K(Table) \
    K(MinZ) \
    K(MaxZ) \
    K(NodeZ) \
    K(Time) \
    K(Time0) \
    K(Digi) \
    K(SumRatio) \
    K(DepthChange) \
    K(Weight) \
    K(Count) \
    K(Error) \
    K(Change) \
    K(Fold) \
    K(Valid) \
    K(Covered) \
    K(Editable) \
    K(TraceStretch) \
    K(Distance) \
    K(Offset) \
    K(Angle) \
    K(Azimuth) \
    K(Magnitude) \
    K(RangeX) \
    K(RangeY) \
    K(TraceCount) \
    K(ShotCount) \
    K(StationCount) \
    K(ProjectName) \
    K(ProjectPath) \
    V(Dataset_Name, "DatasetName") \
    K(Dataset_FullPath) \
    K(Gravity_Name) \
    K(Image_Name) \
    K(Stack_Name) \
    K(Gather_Name) \
    K(Velocity_Name) \
    K(Image_DataSource) \
    V(SingleSegy, "Single SEGY") \
    K(Merge_Name) \
    K(Merge_FullPath) \
    K(Plane) \
    K(ThreadCount) \
    K(User) \
    K(Password) \
    K(Port) \
    K(ProjectID) \
    K(ID) \
    K(Path) \
    K(DeadTrace) \
    K(IndexInGather) \
    K(Shear_Velocity) \
    K(Shear_Ratio) \
    K(Shear_Alpha) \
    K(Shear_Beta) \
    K(Shear_Error) \
    K(Poissons_Ratio) \
    K(GatherGrouping_Method) \
    K(GatherGrouping_Table) \
    K(GatherGrouping_Column) \
    K(GatherGrouping_Count) \
    K(DipI_SS) \
    K(DipC_SS) \
    K(DipR_SS) \
    K(DipAz_SS) \
    K(DipCorr) \
    K(MaxCorr) \
    K(WellCollection) \
    K(UpholeSurvey) \
    K(GravityProject) \
    K(GravityModel) \
    K(GravityBinning) \
    K(GravityItem) \
    K(Density) \
    K(Polygon) \
    K(ProfileLine) \
    K(InterpolationLevel) \
    K(InterpolationMethod) \
    K(MaxDepth) \
    K(VerticalTime) \
    K(Slowness) \
    K(Velocity) \
    K(Velocity_Initial) \
    K(VelocityIncrease) \
    K(Eta) \
    K(NMO) \
    K(VTI_Delta) \
    K(VTI_Epsilon) \
    K(UseBlendFunction) \
    K(BlendFunction) \
    K(ForceIncrease) \
    K(IncreaseRatio) \
    K(VNS) \
    K(VNS_SlopeFold) \
    K(VNS_SumXX) \
    K(VNS_SumX) \
    K(VNS_SumD) \
    K(VNS_SumXD) \
    K(VNS_SumW) \
    K(VNS_SlopeV) \
    K(VNS_MinOff) \
    K(VNS_MaxOff) \
    K(VNS_OffRange) \
    K(VNS_DirectVelocity) \
    K(VNS_DirectVelocity_Sum) \
    K(VNS_DirectVelocity_Count) \
    K(VNS_Weight) \
    K(VNS_Count) \
    K(VNS_Error) \
    K(VNS_Residual) \
    K(VNS_ResidualGS) \
    K(AANS) \
    K(AANS_MinOff) \
    K(AANS_MaxOff) \
    K(AANS_OffRange) \
    K(AANS_Weight) \
    K(AANS_Count) \
    K(AANS_Error) \
    K(AANS_Residual) \
    K(AANS_ResidualGS) \
    K(AANS_DirectVelocity) \
    K(AANS_DirectVelocity_Sum) \
    K(AANS_DirectVelocity_Count) \
    K(AANS_SumXX) \
    K(AANS_SumX) \
    K(AANS_SumD) \
    K(AANS_SumXD) \
    K(AANS_SumW) \
    V(Int64_Text, "Int64") \
    V(Int32_Text, "Int32") \
    V(Int16_Text, "Int16") \
    V(Float32IEEE_Text, "Float_IEEE") \
    V(Float32IBM_Text, "Float_IBM") \
    V(Float64_Text, "Float64") \
    V(Bool_Text, "Bool") \
    V(Text_Text, "Text") \
    V(Int64_Suffix, "(8I)") \
    V(Int32_Suffix, "(4I)") \
    V(Int16_Suffix, "(2I)") \
    V(Float32IEEE_Suffix, "(IEEE)") \
    V(Float32IBM_Suffix, "(IBM)") \
    V(Float64_Suffix, "(8F)") \
    V(Bool_Suffix, "(BOOL)") \
    V(Text_Suffix, "(TEXT)")

// Velocity and Eta are also in the WG list with the same text, so PickType::Eta == WG::Eta holds
// when the strings are compared, although they are two objects with two addresses.
#define QUANDOR_KEYS_PICK_TYPE(K, V) \
    K(Velocity) \
    K(Eta) \
    K(InnerMute) \
    K(OuterMute)

// The index and weight names come as lower and upper pairs for each axis, with the Z pairs after
// those of X and Y. An entry's place in the list changes no text, only where the key comes in the
// table. Elevation, NodeZ, Slowness and Count read the same as their WG namesakes.
#define QUANDOR_KEYS_TPS(K, V) \
    K(WorldX) \
    K(WorldY) \
    K(Elevation) \
    K(NodeZ) \
    K(Slowness) \
    K(Count) \
    K(LowerIndexX) \
    K(LowerIndexY) \
    K(UpperIndexX) \
    K(UpperIndexY) \
    K(LowerWeightX) \
    K(LowerWeightY) \
    K(UpperWeightX) \
    K(UpperWeightY) \
    K(LowerIndexZ) \
    K(UpperIndexZ) \
    K(LowerWeightZ) \
    K(UpperWeightZ)

// Finished has the same text as Job_Strings::Finished, so the string alone does not tell a message
// key from a job's status word; the place where it is read has to.
#define QUANDOR_KEYS_DT_MPI(K, V) \
    K(Function) \
    K(Finished) \
    K(CrudeVelocities) \
    K(DelayTime_PointVelocities) \
    K(ComputeV_UseShtStation) \
    K(ComputeV_Gradient)

// These are V entries because the text is a phrase with spaces, which could not be a C++ name.
// Code should compare against the constant rather than a copy of the phrase, so that a rewording
// here reaches every comparison.
#define QUANDOR_KEYS_UPHOLE_CORRECTION(K, V) \
    V(Method_None, "Do not apply uphole correction") \
    V(Method_UpholeTime, "Use uphole time") \
    V(Method_RaypathCorrection, "Raypath correction (computed using refractor velocity)")

// Method_RaypathCorrection has exactly the same text as in the uphole list, while the two
// Method_None texts differ. A bare "Raypath correction (computed using refractor velocity)"
// therefore does not say which correction it belongs to, and must be kept together with the
// setting it was chosen for.
#define QUANDOR_KEYS_WATER_BOTTOM_CORRECTION(K, V) \
    V(Method_None, "Do not apply water bottom correction") \
    V(Method_VerticalTime, "Use travel time from shot (or receiver) to water bottom") \
    V(Method_RaypathCorrection, "Raypath correction (computed using refractor velocity)")

// All are K entries, so each option is stored under the very name used in code: OffsetMinWeight is
// the text "OffsetMinWeight". Offset and azimuth each have a scalar and a minimum weight of their
// own, and the cutoff is a single key.
#define QUANDOR_KEYS_MTA_STRINGS(K, V) \
    K(OffsetScalar) \
    K(AzimuthScalar) \
    K(OffsetMinWeight) \
    K(AzimuthMinWeight) \
    K(AzimuthOffsetCutoff)

// The Event_ prefix is part of the text, which keeps event names apart from the field names in the
// same list: Event_ShotMoved cannot be mistaken for Shot or ShotID. Sender and receiver must be
// built from the same spelling, because a renamed key still compiles on both sides and simply
// stops matching in a process built earlier.
#define QUANDOR_KEYS_IPC(K, V) \
    K(Event_Type) \
    K(Event_JobUpdate) \
    K(Event_JobFinished) \
    K(Event_DelayTimeUpdate) \
    K(Event_ProjectGeomDB) \
    K(Event_MouseMoveXY) \
    K(Event_Line) \
    K(Event_MouseMoveProfile) \
    K(Event_SelectObject) \
    K(Event_SelectLocation) \
    K(Event_DatabaseMod) \
    K(Event_ShotMoved) \
    K(Event_StationMoved) \
    K(Event_MergeCoordsUpdated) \
    K(Event_Ping) \
    K(Event_Polygon) \
    K(Event_MergeCreated) \
    K(Event_DatasetsCreated) \
    K(Event_PicksModified) \
    K(Event_SelectTrace) \
    K(Event_DXDYCreated) \
    K(Event_PickControlsChanged) \
    K(JobData) \
    K(PID) \
    K(ObjectID) \
    K(ObjectType) \
    K(Shot) \
    K(Station) \
    K(ShotID) \
    K(StationID) \
    K(X) \
    K(Y) \
    K(X1) \
    K(Y1) \
    K(X2) \
    K(Y2) \
    K(TableList) \
    K(ColumnList) \
    K(Path) \
    K(ModData) \
    K(Offset) \
    K(Depth) \
    K(Time) \
    K(QuandorPath) \
    K(Merge_Name) \
    K(ModelName) \
    K(ModelType) \
    K(PingCount) \
    K(PickModData) \
    K(EventTruncated) \
    K(OptionsFile)

// Real, Imag and Power have a Log_ and an Exp_ form each, while Phase and Magnitude have only the
// plain one. Code that builds a name by putting a prefix before a component must leave those two
// out, or it makes a text that no constant here has.
#define QUANDOR_KEYS_FFT_STRINGS(K, V) \
    K(Real) \
    K(Imag) \
    K(Phase) \
    K(Magnitude) \
    K(Power) \
    K(Log_Real) \
    K(Log_Imag) \
    K(Log_Power) \
    K(Exp_Real) \
    K(Exp_Imag) \
    K(Exp_Power)

// One-word categories are K entries, and those shown with other words are V entries. The
// constant's name is then no guide to its text: StreamItemCategory::Time is "Time shifts", whereas
// WG::Time and IPC::Time are "Time".
#define QUANDOR_KEYS_STREAM_ITEM_CATEGORY(K, V) \
    K(Database) \
    V(PatternRecognition, "Pattern recognition") \
    K(Deconvolution) \
    V(SignalProcessing, "Signal processing") \
    K(Model) \
    V(Time, "Time shifts") \
    K(Moveout) \
    K(Picking) \
    K(Amplitude) \
    V(Selection, "Trace selection") \
    V(Sorting, "Gather sorting") \
    K(Synthetics)

// The four Event_ entries repeat names of the IPC list with equal text, so an event name compares
// equal whichever of the two namespaces it is taken from. A rename in one list does not reach the
// other; both have to be changed for that to stay true.
#define QUANDOR_KEYS_UDP(K, V) \
    K(Event_Type) \
    K(Event_JobUpdate) \
    K(Event_DelayTimeUpdate) \
    K(Event_ProjectGeomDB) \
    K(Project) \
    K(Model)

// Fold and Count read the same as in WG; Predicted and Snap have no WG key of the same name.
#define QUANDOR_KEYS_SWI(K, V) \
    K(Fold) \
    K(Predicted) \
    K(Snap) \
    K(Count)

// Easting, Northing, FileName, Units, Description and Path are spelled as in WG, so a column of
// that name is found with either constant. The two elevations have names of their own here,
// ElevationKB and ElevationGround, and WG::Elevation matches neither.
#define QUANDOR_KEYS_WELL_LOG(K, V) \
    K(Wells) \
    K(LasFiles) \
    K(API) \
    K(UWI) \
    K(WellName) \
    K(WellNumber) \
    K(Operator) \
    K(Easting) \
    K(Northing) \
    K(ElevationKB) \
    K(ElevationGround) \
    K(Depth_Start) \
    K(Depth_Stop) \
    K(Depth_Step) \
    K(Curves) \
    K(FileName) \
    K(Key) \
    K(Units) \
    K(Description) \
    K(Value) \
    K(Path)

// Err1 and Error are two distinct keys, and only Error has a namesake in WG. FunctionLinear has
// its full name as its text, not "Linear".
#define QUANDOR_KEYS_NEURAL_NET(K, V) \
    K(FunctionType) \
    K(FunctionLinear) \
    K(Filter) \
    K(Input) \
    K(CrossCorr) \
    K(Output) \
    K(Err1) \
    K(Error)

// The FWI_ prefix on the last three is part of the text as well as of the name: FWI::FWI_MaxCorr
// is "FWI_MaxCorr", which keeps it apart from WG::MaxCorr, "MaxCorr". Dropping the prefix because
// the namespace already says it would make the two texts equal.
#define QUANDOR_KEYS_FWI(K, V) \
    K(Velocity) \
    K(Waveform_p_zero) \
    K(Waveform_p_plus) \
    K(Waveform_q_minus) \
    K(Waveform_q_plus) \
    K(Elevation) \
    K(ElevationIndex) \
    K(ApproximateTime) \
    K(FWI_MaxCorr) \
    K(FWI_CorrShift) \
    K(FWI_WindowNoise)

namespace Velmora {

// The extern is needed: a const object at namespace scope otherwise has internal linkage, and a
// declaration without it would create an empty string in each file that includes this header.
// Nothing in the declaration promises that the string is constructed before the static objects of
// other source files, so their initializers should not rely on its text.
#define QUANDOR_KEY_DEFINE(name) extern const std::string name;
// The text is accepted and dropped, so that K and V entries give the same kind of declaration:
// V(SingleSegy, "Single SEGY") becomes extern const std::string SingleSegy; and the text enters
// only where a list is expanded with a macro that uses it.
#define QUANDOR_KEY_DEFINE_VALUE(name, text) extern const std::string name;

// Keys and status words of a job's status store.
namespace Job_Strings {
// Each entry carries its own semicolon, so none follows the expansion. K(JobName) becomes extern
// const std::string JobName; which the enclosing namespace makes Job_Strings::JobName.
QUANDOR_KEYS_JOB_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace Job_Strings

// The general vocabulary: store keys, table, column and file names, launch codes, data types.
namespace WG {
// The namespace is what lets lists share names: Type, Merge_Name and QuandorPath are in both
// Job_Strings and WG. A file that opens both with using-directives gets an ambiguity error on an
// unqualified Type, so such names need their namespace written out.
QUANDOR_KEYS_WG(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace WG

// Kinds of velocity picks.
namespace PickType {
// Velocity is declared here, in WG and in FWI as three separate objects, which is legal because
// each belongs to another namespace.
QUANDOR_KEYS_PICK_TYPE(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace PickType

// Field names of a slowness sample.
namespace TPS {
QUANDOR_KEYS_TPS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace TPS

// Keys of the delay-time messages between the processes of a cluster job.
namespace DT_MPI {
QUANDOR_KEYS_DT_MPI(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace DT_MPI

// Uphole-correction methods as shown to the user.
namespace UpholeCorrection {
// Gives UpholeCorrection::Method_None, Method_UpholeTime and Method_RaypathCorrection; the shared
// Method_ names make the namespace a necessary part of each use.
QUANDOR_KEYS_UPHOLE_CORRECTION(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace UpholeCorrection

// Water-bottom-correction methods as shown to the user.
namespace WaterBottomCorrection {
// Method_VerticalTime exists only here and Method_UpholeTime only in UpholeCorrection, so code
// written for one correction does not compile against the other unless it keeps to the two names
// they share.
QUANDOR_KEYS_WATER_BOTTOM_CORRECTION(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace WaterBottomCorrection

// Option keys of azimuth-dependent moveout trends.
namespace MTA_Strings {
QUANDOR_KEYS_MTA_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace MTA_Strings

// Keys and event names of the messages between processes.
namespace IPC {
// Shot, Station, ShotID, StationID, Offset, Depth, Time and Path have the same text in WG, so a
// message field and a table column of that name can be matched by plain string comparison.
QUANDOR_KEYS_IPC(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace IPC

// Names of the components of a spectrum.
namespace FFT_Strings {
QUANDOR_KEYS_FFT_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace FFT_Strings

// Categories of processing-stream items as shown to the user.
namespace StreamItemCategory {
// Since these texts are shown to the user, the constant and not its name is what to display:
// Selection appears as "Trace selection" and Sorting as "Gather sorting".
QUANDOR_KEYS_STREAM_ITEM_CATEGORY(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace StreamItemCategory

// Fields of the delay-time change datagram; the interface library reads them with these names.
namespace UDP {
QUANDOR_KEYS_UDP(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace UDP

// Surface-wave display keys, compiled in both libraries.
namespace SWI {
QUANDOR_KEYS_SWI(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace SWI

// Table and column names of well-log collections and parameter tables.
namespace WellLog {
QUANDOR_KEYS_WELL_LOG(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace WellLog

// Array and transfer-function names of the image neural-network pieces.
namespace NeuralNet {
QUANDOR_KEYS_NEURAL_NET(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace NeuralNet

// Array names of the acoustic profile modeller and trace-header names of the waveform comparison.
namespace FWI {
// This is the last use of the two declaring macros. A new list needs its expansion above the
// #undef lines that follow, or its entries are left as unexpanded macro calls that do not compile.
QUANDOR_KEYS_FWI(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace FWI

#undef QUANDOR_KEY_DEFINE
#undef QUANDOR_KEY_DEFINE_VALUE

// One key of the vocabulary: its namespace, its name and the constant itself.
struct KeyNameEntry {
    // Needed to identify an entry, because a name can occur in several namespaces: Count is in WG,
    // TPS and SWI. As a view it owns no characters, so the text it refers to has to outlive the
    // entry.
    std::string_view space;
    // The C++ name, which for a V entry is not the stored text. For WG's ShotTableFileName the
    // name is "ShotTableFileName" while the string behind value is "shot.table", so a search for
    // text met in a file must compare *value and not this.
    std::string_view name;
    // Points at the constant rather than copying it, so the entry adds no second copy of the text.
    // The entry does not own the string and must not delete it, and reading through the pointer is
    // valid only once that constant has been constructed.
    const std::string* value;
};

// Every key, namespace by namespace in declaration order.
std::span<const KeyNameEntry> keyNameEntries();

} // namespace Velmora

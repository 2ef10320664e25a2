package bridgetest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The behaviour that all three digitizer bridges share, run against each build in a JVM of its own
 * (DC440Test, DC222Test, DP210Test), asserted on what the simulated driver received.
 */
abstract class DigitizerBridgeTests {
    /** Statuses that the simulated driver does not know: their texts name them, so each has its own. */
    static final int FAILURE = 0xBFFA4F01;
    static final int WARNING = 0x3FFA4F02;
    static final int ACQ_TIMEOUT = 0xBFFA4900;

    final Model model;
    Digitizer digitizer;

    DigitizerBridgeTests(Model model) {
        this.model = model;
    }

    @BeforeEach
    void freshDriver() {
        AcqirisSim.reset();
        digitizer = model.factory.get();
    }

    // ---- what the driver received -------------------------------------------------------------------

    private static final Pattern HANDLE = Pattern.compile("instrument=\\d+");
    private static final Pattern POINTER = Pattern.compile("rawData=(0x[0-9a-fA-F]+|null)");

    /** The driver's call log, handles shown as "instrument=H" and buffer addresses as "rawData=P". */
    static List<String> log() {
        List<String> lines = new ArrayList<>();
        for (String line : AcqirisSim.log()) {
            lines.add(POINTER.matcher(HANDLE.matcher(line).replaceAll("instrument=H")).replaceAll("rawData=P"));
        }
        return lines;
    }

    /** The names of the driver calls made, in order. */
    static List<String> calls() {
        List<String> names = new ArrayList<>();
        for (String line : AcqirisSim.log()) names.add(line.split(" ", 2)[0]);
        return names;
    }

    static List<String> readDataLines() {
        List<String> lines = new ArrayList<>();
        for (String line : AcqirisSim.log()) if (line.startsWith("AcqrsD1_readData ")) lines.add(line);
        return lines;
    }

    static String field(String line, String name) {
        Matcher m = Pattern.compile("\\b" + name + "=(\\S+)").matcher(line);
        assertTrue(m.find(), name + " in " + line);
        return m.group(1);
    }

    void openDigitizer() throws DeviceException {
        assertTrue(digitizer.initialize());
        AcqirisSim.clearLog();
    }

    /** A digitizer configured for a segmented read that triggers at once. */
    void configured(int samples, int segments) throws DeviceException {
        openDigitizer();
        digitizer.configure(samples, segments, 1e-9, 0.0);
        digitizer.setVertical(1, 1.0, 0.0, 3, 0);
        digitizer.setTrigger(0, 0, 10.0);
        AcqirisSim.clearLog();
    }

    static void assertDeviceException(int status, Executable call) {
        DeviceException e = assertThrows(DeviceException.class, call::run);
        assertEquals(AcqirisSim.errorText(status), e.getMessage());
    }

    interface Executable {
        void run() throws Exception;
    }

    // ---- session --------------------------------------------------------------------------------------

    @Test
    void initializeOpensTheBuildsDigitizerAndDescribesIt() throws DeviceException {
        assertTrue(digitizer.initialize());
        assertEquals(List.of(
                "AcqrsD1_getNbrPhysicalInstruments",
                "AcqrsD1_InitWithOptions resourceName=\"" + model.resource + "\" idQuery=0 reset=0 options=\"\"",
                "AcqrsD1_getInstrumentData instrument=H",
                "AcqrsD1_getNbrChannels instrument=H"), log());
        assertEquals(List.of("setDescription:" + model.name, "setChannels:2"), digitizer.callbacks());
        assertEquals(model.name, digitizer.device().getDescription());
        String handle = field(AcqirisSim.log()[2], "instrument");
        assertNotEquals("0", handle);
        assertEquals(handle, field(AcqirisSim.log()[3], "instrument"));
    }

    @Test
    void theModelAtTheResourceNameIsNotCompared() throws DeviceException {
        AcqirisSim.removeAll();
        String other = model.name.equals("DC440") ? "DP210" : "DC440";
        AcqirisSim.install(model.resource, other);
        assertTrue(digitizer.initialize());
        assertEquals("setDescription:" + other, digitizer.callbacks().get(0));
    }

    @Test
    void noDigitizerInstalledReturnsFalseWithoutOpeningOrCallingBack() throws DeviceException {
        AcqirisSim.removeAll();
        assertFalse(digitizer.initialize());
        assertEquals(List.of("AcqrsD1_getNbrPhysicalInstruments"), calls());
        assertEquals(List.of(), digitizer.callbacks());
    }

    @Test
    void aDigitizerInstalledElsewhereIsNotOpened() throws DeviceException {
        AcqirisSim.removeAll();
        AcqirisSim.install("PCI::BUS1::SLOT1", model.name);
        assertFalse(digitizer.initialize());
        assertEquals(List.of("AcqrsD1_getNbrPhysicalInstruments", "AcqrsD1_InitWithOptions"), calls());
        assertEquals(List.of(), digitizer.callbacks());
    }

    /** Each driver call of nativeInitialize failing in turn: false, and the calls and callbacks made before. */
    @Test
    void everyFailingCallOfInitializeEndsItWithFalse() throws DeviceException {
        String[][] cases = {
            {"AcqrsD1_getNbrPhysicalInstruments", "AcqrsD1_getNbrPhysicalInstruments", ""},
            {"AcqrsD1_InitWithOptions", "AcqrsD1_getNbrPhysicalInstruments AcqrsD1_InitWithOptions", ""},
            {"AcqrsD1_getInstrumentData",
                "AcqrsD1_getNbrPhysicalInstruments AcqrsD1_InitWithOptions AcqrsD1_getInstrumentData", ""},
            {"AcqrsD1_getNbrChannels", "AcqrsD1_getNbrPhysicalInstruments AcqrsD1_InitWithOptions "
                + "AcqrsD1_getInstrumentData AcqrsD1_getNbrChannels", "setDescription:" + model.name},
        };
        for (String[] c : cases) {
            freshDriver();
            AcqirisSim.failCall(c[0], FAILURE, 0);
            assertFalse(digitizer.initialize(), c[0]);
            assertEquals(Arrays.asList(c[1].split(" ")), calls(), c[0]);
            assertEquals(c[2].isEmpty() ? List.of() : List.of(c[2]), digitizer.callbacks(), c[0]);
        }
    }

    @Test
    void aWarningFromEveryCallOfInitializeLetsItSucceed() throws DeviceException {
        for (String call : List.of("AcqrsD1_getNbrPhysicalInstruments", "AcqrsD1_InitWithOptions",
                "AcqrsD1_getInstrumentData", "AcqrsD1_getNbrChannels")) {
            freshDriver();
            AcqirisSim.failCall(call, WARNING, 0);
            assertTrue(digitizer.initialize(), call);
            assertEquals(2, digitizer.callbacks().size(), call);
        }
    }

    @Test
    void aFailedChannelQueryLeavesTheDigitizerOpenUntilClose() throws DeviceException {
        AcqirisSim.failCall("AcqrsD1_getNbrChannels", FAILURE, 1);
        assertFalse(digitizer.initialize());
        AcqirisSim.clearLog();
        digitizer.setSamples(100);  // the session that initialize opened still works
        assertTrue(digitizer.close());
        assertEquals(List.of("AcqrsD1_configMemory", "AcqrsD1_stopAcquisition", "AcqrsD1_closeAll"), calls());
    }

    @Test
    void aNameThatFillsTheDriversBufferIsCutWithinIt() throws DeviceException {
        String name = "N".repeat(300);
        AcqirisSim.setName(model.resource, name);
        assertTrue(digitizer.initialize());
        assertEquals("setDescription:" + "N".repeat(255), digitizer.callbacks().get(0));
    }

    @Test
    void aCallbackThatThrowsEndsInitializeWithItsExceptionAndNoFurtherCalls() throws DeviceException {
        IllegalStateException failure = new IllegalStateException("the application refused the description");
        digitizer.failDescription(failure);
        IllegalStateException thrown = assertThrows(IllegalStateException.class, digitizer::initialize);
        assertSame(failure, thrown);
        assertEquals(List.of("setDescription:" + model.name), digitizer.callbacks());
        assertFalse(calls().contains("AcqrsD1_getNbrChannels"));
    }

    /** Run in a JVM of its own, where the library has just been loaded (tag "fresh"). */
    @Test
    @Tag("fresh")
    void closeBeforeInitializeRaisesNothing() throws DeviceException {
        assertFalse(digitizer.close(), "nothing open: the driver refuses the stop on handle 0");
        assertEquals(List.of("AcqrsD1_stopAcquisition instrument=0", "AcqrsD1_closeAll"), Arrays.asList(AcqirisSim.log()));
    }

    @Test
    void closeStopsAndClosesAndNeverThrows() throws DeviceException {
        assertTrue(digitizer.initialize());
        assertTrue(digitizer.close());
        assertFalse(digitizer.close(), "the handle is stale after closeAll");
    }

    @Test
    void closeReportsAFailingCloseAsFalse() throws DeviceException {
        openDigitizer();
        AcqirisSim.failCall("AcqrsD1_closeAll", FAILURE, 1);
        assertFalse(digitizer.close());
        assertEquals(List.of("AcqrsD1_stopAcquisition", "AcqrsD1_closeAll"), calls());
    }

    @Test
    void initializeCloseInitializeOpensAgainAndCallsBackAgain() throws DeviceException {
        assertTrue(digitizer.initialize());
        assertTrue(digitizer.close());
        assertTrue(digitizer.initialize());
        assertEquals(List.of("setDescription:" + model.name, "setChannels:2", "setDescription:" + model.name,
                "setChannels:2"), digitizer.callbacks());
        assertEquals(2, calls().stream().filter("AcqrsD1_InitWithOptions"::equals).count());
        digitizer.setSamples(10);  // works on the new session
    }

    @Test
    void aStaleHandleAfterCloseIsTheDriversToRefuse() throws DeviceException {
        openDigitizer();
        assertTrue(digitizer.close());
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
        assertFalse(e.getMessage().isEmpty());
    }

    @Test
    void theExceptionIsTheCorePackagesDeviceException() {
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
        assertEquals("tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException", e.getClass().getName());
        assertEquals(AcqirisSim.errorText(statusOf("AcqrsD1_configMemory")), e.getMessage());
    }

    /** The status that the driver returned for the last call of that name. */
    static int statusOf(String call) {
        String[] lines = AcqirisSim.log();
        int[] statuses = AcqirisSim.logStatuses();
        for (int i = lines.length - 1; i >= 0; i--) if (lines[i].startsWith(call + " ")) return statuses[i];
        throw new AssertionError("no call of " + call);
    }

    // ---- configuration --------------------------------------------------------------------------------

    @Test
    void configureCalibratesThenSetsMemoryThenTimebase() throws DeviceException {
        openDigitizer();
        digitizer.configure(50, 4, 1e-9, -2.5e-7);
        assertEquals(List.of(
                "AcqrsD1_calibrate instrument=H",
                "AcqrsD1_configMemory instrument=H samples=50 segments=4",
                "AcqrsD1_configHorizontal instrument=H samplingInterval=1e-09 delayTime=-2.5e-07"), log());
    }

    @Test
    void eachConfigurationMethodMakesExactlyItsCalls() throws DeviceException {
        openDigitizer();
        digitizer.setSamples(500);
        digitizer.setHorizontal(2e-9, 1e-6);
        digitizer.setVertical(2, 0.5, 0.1, 3, 0);
        digitizer.setTrigger(0, 1, 10.0);
        assertEquals(List.of(
                "AcqrsD1_configMemory instrument=H samples=500 segments=1",
                "AcqrsD1_configHorizontal instrument=H samplingInterval=2e-09 delayTime=1e-06",
                "AcqrsD1_configVertical instrument=H channel=2 fullScale=0.5 offset=0.1 coupling=3 bandwidth=0",
                "AcqrsD1_configTrigClass instrument=H trigClass=0 sourcePattern=1 validatePattern=0 holdType=0 "
                    + "holdValue1=0 holdValue2=0",
                "AcqrsD1_configTrigSource instrument=H source=1 coupling=0 slope=1 level1=10 level2=0"), log());
    }

    /**
     * The first failing call of each configuration method is raised with the driver's text for its status, and
     * the calls after it are not made; a warning stops nothing.
     */
    @Test
    void aFailingCallStopsItsMethodAndAWarningDoesNot() throws DeviceException {
        Object[][] cases = {
            // method, failing call, calls made
            {"configure", "AcqrsD1_calibrate", List.of("AcqrsD1_calibrate")},
            {"configure", "AcqrsD1_configMemory", List.of("AcqrsD1_calibrate", "AcqrsD1_configMemory")},
            {"configure", "AcqrsD1_configHorizontal",
                List.of("AcqrsD1_calibrate", "AcqrsD1_configMemory", "AcqrsD1_configHorizontal")},
            {"setSamples", "AcqrsD1_configMemory", List.of("AcqrsD1_configMemory")},
            {"setHorizontal", "AcqrsD1_configHorizontal", List.of("AcqrsD1_configHorizontal")},
            {"setVertical", "AcqrsD1_configVertical", List.of("AcqrsD1_configVertical")},
            {"setTrigger", "AcqrsD1_configTrigClass", List.of("AcqrsD1_configTrigClass")},
            {"setTrigger", "AcqrsD1_configTrigSource", List.of("AcqrsD1_configTrigClass", "AcqrsD1_configTrigSource")},
        };
        for (Object[] c : cases) {
            String method = (String) c[0];
            String failing = (String) c[1];
            freshDriver();
            openDigitizer();
            AcqirisSim.failCall(failing, FAILURE, 0);
            DeviceException e = assertThrows(DeviceException.class, () -> configureBy(method), failing);
            assertEquals(AcqirisSim.errorText(FAILURE), e.getMessage(), failing);
            List<String> made = new ArrayList<>(calls());
            made.remove("AcqrsD1_errorMessage");
            assertEquals(c[2], made, method + " with " + failing + " failing");
            assertEquals("AcqrsD1_errorMessage", calls().get(calls().size() - 1), "the message is asked last");

            freshDriver();
            openDigitizer();
            AcqirisSim.failCall(failing, WARNING, 0);
            configureBy(method);
            assertFalse(calls().contains("AcqrsD1_errorMessage"), failing + " with a warning");
        }
    }

    private void configureBy(String method) throws DeviceException {
        switch (method) {
            case "configure": digitizer.configure(100, 2, 1e-9, 0.0); break;
            case "setSamples": digitizer.setSamples(100); break;
            case "setHorizontal": digitizer.setHorizontal(1e-9, 0.0); break;
            case "setVertical": digitizer.setVertical(1, 1.0, 0.0, 3, 0); break;
            case "setTrigger": digitizer.setTrigger(0, 0, 10.0); break;
            default: throw new AssertionError(method);
        }
    }

    @Test
    void valuesThatTheDriverRefusesArePassedUnchangedAndRaisedWithItsText() throws DeviceException {
        openDigitizer();
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setVertical(7, 0.5, 0.0, 3, 0));
        assertEquals(List.of("AcqrsD1_configVertical instrument=H channel=7 fullScale=0.5 offset=0 coupling=3 bandwidth=0",
                "AcqrsD1_errorMessage instrument=H status=" + statusOf("AcqrsD1_configVertical")), log());
        assertEquals(AcqirisSim.errorText(statusOf("AcqrsD1_configVertical")), e.getMessage());
    }

    @Test
    void twoChannelObjectsConfigureTheSameOpenDigitizer() throws DeviceException {
        openDigitizer();
        digitizer.setVertical(1, 0.5, 0.0, 3, 0);
        digitizer.setVertical(2, 2.0, 0.25, 3, 0);
        List<String> lines = log();
        assertEquals(field(AcqirisSim.log()[0], "instrument"), field(AcqirisSim.log()[1], "instrument"));
        assertTrue(lines.get(0).contains("channel=1 fullScale=0.5"));
        assertTrue(lines.get(1).contains("channel=2 fullScale=2 offset=0.25"));
    }

    @Test
    @Tag("fresh")
    void configurationBeforeInitializeFailsOnTheZeroHandle() {
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.configure(100, 1, 1e-9, 0.0));
        assertEquals(List.of("AcqrsD1_calibrate instrument=0", "AcqrsD1_errorMessage instrument=0 status="
                + statusOf("AcqrsD1_calibrate")), Arrays.asList(AcqirisSim.log()));
        assertEquals(AcqirisSim.errorText(statusOf("AcqrsD1_calibrate")), e.getMessage());
    }

    @Test
    void aMessageTheDriverCannotGiveIsReplacedByOneThatNamesTheStatus() throws DeviceException {
        openDigitizer();
        AcqirisSim.failCall("AcqrsD1_configMemory", FAILURE, 1);
        AcqirisSim.failCall("AcqrsD1_errorMessage", FAILURE, 1);  // and leaves 256 unterminated bytes
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
        assertTrue(e.getMessage().contains("0xBFFA4F01"), e.getMessage());
        assertFalse(e.getMessage().contains("XXX"), e.getMessage());
    }

    @Test
    void aMessageThatFillsTheDriversBufferIsCutWithinIt() throws DeviceException {
        openDigitizer();
        AcqirisSim.setErrorText(FAILURE, "M".repeat(400));
        AcqirisSim.failCall("AcqrsD1_configMemory", FAILURE, 1);
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
        assertEquals("M".repeat(255), e.getMessage());
    }

    @Test
    void theMessageIsTheDriversTextUnchanged() throws DeviceException {
        openDigitizer();
        String text = "Überlauf: 12 % of full scale, \"quoted\"";
        AcqirisSim.setErrorText(FAILURE, text);
        AcqirisSim.failCall("AcqrsD1_configHorizontal", FAILURE, 1);
        assertEquals(text, assertThrows(DeviceException.class, () -> digitizer.setHorizontal(1e-9, 0)).getMessage());
    }

    // ---- acquisition and readout ----------------------------------------------------------------------

    @Test
    void aReadAcquiresWaitsQueriesTheMemoryAndReadsTheChannel() throws DeviceException {
        configured(50, 4);
        AcqirisSim.setSegmentPad(14);
        double[] waveform = digitizer.getData(2, 50, 4, 1000);
        assertEquals(200, waveform.length);
        int bytes = model.bytesPerRaw();
        List<String> expected = new ArrayList<>(List.of(
                "AcqrsD1_acquire instrument=H",
                "AcqrsD1_waitForEndOfAcquisition instrument=H timeout=1000",
                "AcqrsD1_getInstrumentInfo instrument=H item=\"TbSegmentPad\"",
                "AcqrsD1_getMemory instrument=H",
                "AcqrsD1_readData instrument=H channel=2 dataType=" + model.dataType() + " readMode=1 firstSegment=0 "
                    + "nbrSegments=4 firstSampleInSeg=0 nbrSamplesInSeg=50 segmentOffset=50 dataArraySize="
                    + (640 / 2 * bytes) + " segDescArraySize=64 flags=0 reserved=0 reserved2=0 reserved3=0 "
                    + "rawData=P"));
        assertEquals(expected, log());
    }

    @Test
    void theWaveformIsTheDriversSignalInVoltsWithItsSegmentsInOrder() throws DeviceException {
        configured(500, 3);
        digitizer.setVertical(1, 2.0, 0.0, 3, 0);
        double[] waveform = digitizer.getData(1, 500, 3, 1000);
        assertEquals(1500, waveform.length);
        double[] peaks = new double[3];
        for (int k = 0; k < 3; k++) {
            double min = Double.MAX_VALUE;
            double max = -Double.MAX_VALUE;
            for (int j = 0; j < 500; j++) {
                double v = waveform[k * 500 + j];
                min = Math.min(min, v);
                max = Math.max(max, v);
            }
            // a sine of 40 % of the 2 V full scale, in volts, in every segment
            assertEquals(0.8, max, 0.1, "segment " + k + " maximum");
            assertEquals(-0.8, min, 0.1, "segment " + k + " minimum");
            peaks[k] = waveform[k * 500];
        }
        assertNotEquals(peaks[0], peaks[1], "each segment has its own phase");
        assertNotEquals(peaks[1], peaks[2], "each segment has its own phase");
    }

    @Test
    void rawValuesAreConvertedWithTheReadsGainAndOffsetInOrder() throws DeviceException {
        configured(3, 2);
        AcqirisSim.setGainOffset(1.0, 0.0);
        AcqirisSim.setRaw(new int[] {1, 2, 3, 4, 5, 6, 7, 8, 9});
        assertArrayEquals(new double[] {1, 2, 3, 4, 5, 6}, digitizer.getData(1, 3, 2, 1000));
    }

    @Test
    void rawValuesAreSignedAtTheModelsWidth() throws DeviceException {
        configured(3, 1);
        if (model.rawBits == 16) {
            AcqirisSim.setGainOffset(0.25, 1.0);
            AcqirisSim.setRaw(new int[] {4, -4, -200});
            assertArrayEquals(new double[] {0, -2, -51}, digitizer.getData(1, 3, 1, 1000));
            AcqirisSim.setRaw(new int[] {0x8000, 0xFFFF, 0x7FFF});  // top bit set: negative
            assertArrayEquals(new double[] {-32768 * 0.25 - 1, -0.25 - 1, 32767 * 0.25 - 1},
                    digitizer.getData(1, 3, 1, 1000));
        } else {
            AcqirisSim.setGainOffset(0.5, 0.25);
            AcqirisSim.setRaw(new int[] {0x7F, 0x80, 0xFF});
            assertArrayEquals(new double[] {63.25, -64.25, -0.75}, digitizer.getData(1, 3, 1, 1000));
        }
    }

    @Test
    void theRequestIsSizedFromTheMemorySettingAndThePad() throws DeviceException {
        configured(50, 4);
        AcqirisSim.setSegmentPad(14);
        digitizer.getData(1, 50, 4, 1000);
        String read = readDataLines().get(0);
        assertEquals("4", field(read, "nbrSegments"));
        assertEquals("50", field(read, "nbrSamplesInSeg"));
        assertEquals("50", field(read, "segmentOffset"));
        assertEquals("64", field(read, "segDescArraySize"));
        assertEquals(String.valueOf(model.rawBits == 16 ? 640 : 320), field(read, "dataArraySize"));
    }

    @Test
    void aTimedOutWaitIsEndedByOneForcedTrigger() throws DeviceException {
        configured(100, 1);
        digitizer.setTrigger(0, 0, 90.0);  // beyond the signal: the digitizer never triggers by itself
        AcqirisSim.clearLog();
        double[] waveform = digitizer.getData(1, 100, 1, 10);
        assertEquals(100, waveform.length);
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig",
                "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo", "AcqrsD1_getMemory",
                "AcqrsD1_readData"), calls());
        assertEquals(ACQ_TIMEOUT, AcqirisSim.logStatuses()[1]);
    }

    @Test
    void twoTimedOutWaitsStopTheAcquisitionAndRaiseTheTimeout() throws DeviceException {
        configured(100, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", ACQ_TIMEOUT, 0);
        assertDeviceException(ACQ_TIMEOUT, () -> digitizer.getData(1, 100, 1, 10));
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig",
                "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_stopAcquisition", "AcqrsD1_errorMessage"), calls());
    }

    /** Only the time-out status of a wait is acted on; any other failure is left for the read to decide. */
    @Test
    void aWaitThatFailsOtherwiseIsNotReported() throws DeviceException {
        configured(100, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", FAILURE, 1);
        assertEquals(100, digitizer.getData(1, 100, 1, 10).length);
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo",
                "AcqrsD1_getMemory", "AcqrsD1_readData"), calls());

        AcqirisSim.clearLog();
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", ACQ_TIMEOUT, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", FAILURE, 2);
        assertEquals(100, digitizer.getData(1, 100, 1, 10).length);
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig",
                "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo", "AcqrsD1_getMemory",
                "AcqrsD1_readData"), calls());
    }

    /** Each tested call of the read failing: its text, no array, and no driver call after it but the message. */
    @Test
    void aFailingCallEndsTheReadWithItsStatus() throws DeviceException {
        String[][] cases = {
            {"AcqrsD1_acquire", "AcqrsD1_acquire"},
            {"AcqrsD1_getInstrumentInfo",
                "AcqrsD1_acquire AcqrsD1_waitForEndOfAcquisition AcqrsD1_getInstrumentInfo"},
            {"AcqrsD1_getMemory",
                "AcqrsD1_acquire AcqrsD1_waitForEndOfAcquisition AcqrsD1_getInstrumentInfo AcqrsD1_getMemory"},
            {"AcqrsD1_readData", "AcqrsD1_acquire AcqrsD1_waitForEndOfAcquisition AcqrsD1_getInstrumentInfo "
                + "AcqrsD1_getMemory AcqrsD1_readData"},
        };
        for (String[] c : cases) {
            freshDriver();
            configured(100, 2);
            AcqirisSim.failCall(c[0], FAILURE, 1);
            assertDeviceException(FAILURE, () -> digitizer.getData(1, 100, 2, 1000));
            List<String> expected = new ArrayList<>(Arrays.asList(c[1].split(" ")));
            expected.add("AcqrsD1_errorMessage");
            assertEquals(expected, calls(), c[0]);
            assertEquals(100 * 2, digitizer.getData(1, 100, 2, 1000).length, "the next read works");
        }
    }

    @Test
    void warningsFromTheReadsCallsStopNothing() throws DeviceException {
        for (String call : List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo",
                "AcqrsD1_getMemory", "AcqrsD1_readData")) {
            freshDriver();
            configured(100, 2);
            AcqirisSim.failCall(call, WARNING, 0);
            assertEquals(200, digitizer.getData(1, 100, 2, 1000).length, call);
        }
    }

    /** Sizes that cannot be read safely are refused with a message of the bridge's own, before the driver is asked. */
    @Test
    void impossibleSizesAreRefusedBeforeAnyDriverCall() throws DeviceException {
        configured(100, 2);
        int[][] cases = {{-1, 2}, {100, -1}, {65536, 65536}, {65537, 65535}, {1, 200_000_000}, {Integer.MIN_VALUE, -1}};
        for (int[] c : cases) {
            AcqirisSim.clearLog();
            DeviceException e = assertThrows(DeviceException.class, () -> digitizer.getData(1, c[0], c[1], 1000));
            assertTrue(e.getMessage().startsWith("invalid read of"), e.getMessage());
            assertEquals(List.of(), calls(), c[0] + " x " + c[1]);
        }
    }

    /** Memory values that the driver reports but that cannot size a buffer safely are refused, unread. */
    @Test
    void memoryValuesThatCannotSizeTheReadAreRefused() throws DeviceException {
        int[][] cases = {
            // nominal samples, nominal segments, pad
            {1, 4, 0},            // far fewer raw values than samples x segments
            {-50, 4, 14},         // negative
            {50, 4, -14},         // negative pad
            {1 << 30, 1, 0},      // more bytes than the driver's 32-bit sizes hold
            {Integer.MAX_VALUE, 1, Integer.MAX_VALUE},
        };
        for (int[] c : cases) {
            freshDriver();
            configured(50, 4);
            AcqirisSim.overrideMemory(c[0], c[1]);
            AcqirisSim.setSegmentPad(c[2]);
            DeviceException e = assertThrows(DeviceException.class, () -> digitizer.getData(1, 50, 4, 1000));
            assertFalse(e.getMessage().isEmpty());
            assertFalse(calls().contains("AcqrsD1_readData"), Arrays.toString(c));
            assertFalse(calls().contains("AcqrsD1_errorMessage"), "the message is the bridge's own");
        }
    }

    @Test
    void aReadOfNothingReturnsAnEmptyArray() throws DeviceException {
        configured(100, 1);
        assertEquals(0, digitizer.getData(1, 0, 1, 1000).length);
        assertEquals("0", field(readDataLines().get(0), "nbrSamplesInSeg"));
    }

    @Test
    void whenTheArrayIsMadeDependsOnTheModel() throws DeviceException {
        // more values than any Java array: the JVM refuses the array, which some models make before acquiring
        configured(100, 1);
        Throwable thrown = assertThrows(Throwable.class, () -> digitizer.getData(1, Integer.MAX_VALUE, 1, 1000));
        if (model.arrayBeforeAcquisition) {
            assertEquals(OutOfMemoryError.class, thrown.getClass());
            assertEquals(List.of(), calls());
        } else {
            assertEquals(DeviceException.class, thrown.getClass());
            assertTrue(calls().contains("AcqrsD1_acquire"));
            assertFalse(calls().contains("AcqrsD1_readData"));
        }
        assertEquals(100, digitizer.getData(1, 100, 1, 1000).length, "the next read works");
    }

    @Test
    void theRawBufferIsKeptOnlyByTheModelThatKeepsIt() throws DeviceException {
        configured(1000, 2);
        digitizer.getData(1, 1000, 2, 1000);
        digitizer.getData(1, 500, 2, 1000);
        assertTrue(digitizer.close());
        assertTrue(digitizer.initialize());
        digitizer.configure(1000, 2, 1e-9, 0.0);
        digitizer.getData(1, 1000, 2, 1000);
        List<String> reads = readDataLines();
        String first = field(reads.get(0), "rawData");
        if (model.keepsRawBuffer) {
            for (String read : reads) assertEquals(first, field(read, "rawData"), "the same buffer for every read");
            // a read that needs more room than the first gets a larger buffer, once
            digitizer.configure(5000, 4, 1e-9, 0.0);
            digitizer.getData(1, 5000, 4, 1000);
            digitizer.getData(1, 5000, 4, 1000);
            digitizer.configure(1000, 2, 1e-9, 0.0);
            digitizer.getData(1, 1000, 2, 1000);
            reads = readDataLines();
            String grown = field(reads.get(3), "rawData");
            assertNotEquals(first, grown);
            assertEquals(grown, field(reads.get(4), "rawData"));
            assertEquals(grown, field(reads.get(5), "rawData"), "a smaller read keeps the larger buffer");
        }
    }

    @Test
    void theLargestReadsConvertEveryValue() throws DeviceException {
        configured(1_000_000, 4);
        AcqirisSim.setGainOffset(2.0, 1.0);
        int[] raw = new int[4_000_000];
        for (int i = 0; i < raw.length; i++) raw[i] = (i % 199) - 99;
        AcqirisSim.setRaw(raw);
        double[] waveform = digitizer.getData(1, 1_000_000, 4, 1000);
        for (int i = 0; i < raw.length; i++) {
            if (waveform[i] != raw[i] * 2.0 - 1.0) throw new AssertionError("element " + i + ": " + waveform[i]);
        }
    }

    // ---- every native is bound -----------------------------------------------------------------------

    @Test
    void everyNativeMethodIsBoundToAnExport() throws Exception {
        int natives = 0;
        for (Class<?> type : List.of(digitizer.device().getClass().getSuperclass(),
                Class.forName(digitizer.device().getClass().getSuperclass().getPackageName() + ".DigitizerChannel"),
                Class.forName(digitizer.device().getClass().getSuperclass().getPackageName() + ".DigitizerTrigger"))) {
            for (java.lang.reflect.Method m : type.getDeclaredMethods()) {
                if (!java.lang.reflect.Modifier.isNative(m.getModifiers())) continue;
                natives++;
                Object target = type == digitizer.device().getClass().getSuperclass() ? digitizer.device()
                        : type.getConstructor().newInstance();
                Object[] args = new Object[m.getParameterCount()];
                Class<?>[] types = m.getParameterTypes();
                for (int i = 0; i < args.length; i++) args[i] = types[i] == int.class ? (Object) 1 : (Object) 1.0;
                try {
                    m.invoke(target, args);
                } catch (java.lang.reflect.InvocationTargetException e) {
                    assertTrue(e.getCause() instanceof DeviceException, m + " threw " + e.getCause());
                }
            }
        }
        assertEquals(8, natives);
    }
}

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
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import org.junit.jupiter.api.function.Executable;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The behaviour that the three digitizer bridges share, run against the bridge under test in a JVM of its own,
 * asserted on what the simulated driver received. What every driver call's failure and warning does to each
 * entry point is FaultMatrixTest's; here are the dialogues, the values and the edge cases.
 */
@Tag("behaviour")
@EnabledIf("bridgetest.Bridge#isDigitizer")
class DigitizerTest {
    static final int FAILURE = Acqiris.FAILURE;
    static final int WARNING = Acqiris.WARNING;
    static final int ACQ_TIMEOUT = Acqiris.ACQ_TIMEOUT;

    final DigitizerModel model = DigitizerModel.underTest();
    Digitizer digitizer;

    @BeforeEach
    void freshDriver() {
        AcqirisSim.reset();
        digitizer = model.newDigitizer();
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
        DeviceException e = assertThrows(DeviceException.class, call);
        assertEquals(AcqirisSim.errorText(status), e.getMessage());
    }


    @Test
    void initializeOpensTheBuildsDigitizerAndDescribesIt() throws DeviceException {
        assertTrue(digitizer.initialize());
        assertEquals(List.of(
                "AcqrsD1_getNbrPhysicalInstruments",
                "AcqrsD1_InitWithOptions resourceName=\"" + model.resource() + "\" idQuery=0 reset=0 options=\"\"",
                "AcqrsD1_getInstrumentData instrument=H",
                "AcqrsD1_getNbrChannels instrument=H"), Acqiris.log());
        assertEquals(List.of("setDescription:" + model.name(), "setChannels:" + model.channels()),
                digitizer.recorder().callbacks());
        assertEquals(model.name(), digitizer.device().getDescription());
        String handle = Acqiris.field(AcqirisSim.log()[2], "instrument");
        assertNotEquals("0", handle);
        assertEquals(handle, Acqiris.field(AcqirisSim.log()[3], "instrument"));
    }

    @Test
    void theModelAtTheResourceNameIsNotCompared() throws DeviceException {
        AcqirisSim.removeAll();
        String other = model.another();
        AcqirisSim.install(model.resource(), other);
        assertTrue(digitizer.initialize());
        assertEquals("setDescription:" + other, digitizer.recorder().callbacks().get(0));
    }

    @Test
    void noDigitizerInstalledReturnsFalseWithoutOpeningOrCallingBack() throws DeviceException {
        AcqirisSim.removeAll();
        assertFalse(digitizer.initialize());
        assertEquals(List.of("AcqrsD1_getNbrPhysicalInstruments"), Acqiris.calls());
        assertEquals(List.of(), digitizer.recorder().callbacks());
    }

    @Test
    void aDigitizerInstalledElsewhereIsNotOpened() throws DeviceException {
        AcqirisSim.removeAll();
        AcqirisSim.install("PCI::BUS1::SLOT1", model.name());
        assertFalse(digitizer.initialize());
        assertEquals(List.of("AcqrsD1_getNbrPhysicalInstruments", "AcqrsD1_InitWithOptions"), Acqiris.calls());
        assertEquals(List.of(), digitizer.recorder().callbacks());
    }

    /**
     * Each driver call of nativeInitialize failing in turn: false, and only the callbacks that come before it (the
     * description before the channel query).
     */
    @Test
    void aFailingCallOfInitializeCallsBackOnlyWhatCameBefore() {
        record Case(String failing, List<String> callbacks) {}
        List<Case> cases = List.of(
                new Case("AcqrsD1_getNbrPhysicalInstruments", List.of()),
                new Case("AcqrsD1_InitWithOptions", List.of()),
                new Case("AcqrsD1_getInstrumentData", List.of()),
                new Case("AcqrsD1_getNbrChannels", List.of("setDescription:" + model.name())));
        for (Case c : cases) {
            freshDriver();
            AcqirisSim.failCall(c.failing(), FAILURE, 0);
            assertFalse(digitizer.initialize(), c.failing());
            assertEquals(c.callbacks(), digitizer.recorder().callbacks(), c.failing());
        }
    }

    @Test
    void aFailedChannelQueryLeavesTheDigitizerOpenUntilClose() throws DeviceException {
        AcqirisSim.failCall("AcqrsD1_getNbrChannels", FAILURE, 1);
        assertFalse(digitizer.initialize());
        AcqirisSim.clearLog();
        digitizer.setSamples(100);  // the session that initialize opened still works
        assertTrue(digitizer.close());
        assertEquals(List.of("AcqrsD1_configMemory", "AcqrsD1_stopAcquisition", "AcqrsD1_closeAll"), Acqiris.calls());
    }

    /** Texts that fill the driver's 256-byte buffer with no terminator, and what the bridge makes of them. */
    record Filling(String what, String text, String shown) {}

    static final List<Filling> FILLINGS = List.of(
            new Filling("plain", "N".repeat(300), "N".repeat(255)),
            // the euro sign is three bytes: cut by the bound after its first, or ending right at it
            new Filling("a sequence cut by the bound", "N".repeat(254) + "\u20AC" + "N".repeat(50), "N".repeat(254) + "?"),
            // the e acute is two bytes, the second the buffer's last, beyond the 255 that the bridge takes
            new Filling("a two-byte sequence cut by the bound", "N".repeat(254) + "\u00E9" + "N".repeat(50),
                    "N".repeat(254) + "?"),
            new Filling("a sequence that ends at the bound", "N".repeat(252) + "\u20AC" + "N".repeat(50),
                    "N".repeat(252) + "\u20AC"));

    @Test
    void aNameThatFillsTheDriversBufferIsCutWithinIt() {
        for (Filling filling : FILLINGS) {
            freshDriver();
            AcqirisSim.setName(model.resource(), filling.text());
            assertTrue(digitizer.initialize(), filling.what());
            assertEquals("setDescription:" + filling.shown(), digitizer.recorder().callbacks().get(0), filling.what());
        }
    }

    /** The name and the driver's text of a failure, each with the stray bytes of StrayText. */
    @Test
    void strayBytesOfTheNameAndOfTheDriversTextAreShownAsQuestionMarks() {
        for (StrayText stray : StrayText.ALL) {
            freshDriver();
            AcqirisSim.setNameBytes(model.resource(), stray.bytes());
            assertTrue(digitizer.initialize(), stray.what());
            assertEquals("setDescription:" + stray.shown(), digitizer.recorder().callbacks().get(0), stray.what());
            AcqirisSim.setErrorTextBytes(FAILURE, stray.bytes());
            AcqirisSim.failCall("AcqrsD1_configMemory", FAILURE, 1);
            assertEquals(stray.shown(), assertThrows(DeviceException.class, () -> digitizer.setSamples(10)).getMessage(),
                    stray.what());
        }
    }

    @Test
    void aCallbackThatThrowsEndsInitializeWithItsExceptionAndNoFurtherCalls() throws DeviceException {
        IllegalStateException failure = new IllegalStateException("the application refused the description");
        digitizer.recorder().failDescription(failure);
        IllegalStateException thrown = assertThrows(IllegalStateException.class, digitizer::initialize);
        assertSame(failure, thrown);
        assertEquals(List.of("setDescription:" + model.name()), digitizer.recorder().callbacks());
        assertFalse(Acqiris.calls().contains("AcqrsD1_getNbrChannels"));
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
    void initializeCloseInitializeOpensAgainAndCallsBackAgain() throws DeviceException {
        assertTrue(digitizer.initialize());
        assertTrue(digitizer.close());
        assertTrue(digitizer.initialize());
        assertEquals(List.of("setDescription:" + model.name(), "setChannels:" + model.channels(), "setDescription:" + model.name(),
                "setChannels:" + model.channels()), digitizer.recorder().callbacks());
        assertEquals(2, Acqiris.calls().stream().filter("AcqrsD1_InitWithOptions"::equals).count());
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
        assertEquals(AcqirisSim.errorText(Acqiris.statusOf("AcqrsD1_configMemory")), e.getMessage());
    }

    @Test
    void configureCalibratesThenSetsMemoryThenTimebase() throws DeviceException {
        openDigitizer();
        digitizer.configure(50, 4, 1e-9, -2.5e-7);
        assertEquals(List.of(
                "AcqrsD1_calibrate instrument=H",
                "AcqrsD1_configMemory instrument=H samples=50 segments=4",
                "AcqrsD1_configHorizontal instrument=H samplingInterval=1e-09 delayTime=-2.5e-07"), Acqiris.log());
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
                "AcqrsD1_configTrigSource instrument=H source=1 coupling=0 slope=1 level1=10 level2=0"), Acqiris.log());
    }

    @Test
    void valuesThatTheDriverRefusesArePassedUnchangedAndRaisedWithItsText() throws DeviceException {
        openDigitizer();
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setVertical(7, 0.5, 0.0, 3, 0));
        assertEquals(List.of("AcqrsD1_configVertical instrument=H channel=7 fullScale=0.5 offset=0 coupling=3 bandwidth=0",
                "AcqrsD1_errorMessage instrument=H status=" + Acqiris.statusOf("AcqrsD1_configVertical")), Acqiris.log());
        assertEquals(AcqirisSim.errorText(Acqiris.statusOf("AcqrsD1_configVertical")), e.getMessage());
    }

    @Test
    void twoChannelObjectsConfigureTheSameOpenDigitizer() throws DeviceException {
        openDigitizer();
        digitizer.setVertical(1, 0.5, 0.0, 3, 0);
        digitizer.setVertical(2, 2.0, 0.25, 3, 0);
        List<String> lines = Acqiris.log();
        assertEquals(Acqiris.field(AcqirisSim.log()[0], "instrument"), Acqiris.field(AcqirisSim.log()[1], "instrument"));
        assertTrue(lines.get(0).contains("channel=1 fullScale=0.5"));
        assertTrue(lines.get(1).contains("channel=2 fullScale=2 offset=0.25"));
    }

    @Test
    @Tag("fresh")
    void configurationBeforeInitializeFailsOnTheZeroHandle() {
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.configure(100, 1, 1e-9, 0.0));
        assertEquals(List.of("AcqrsD1_calibrate instrument=0", "AcqrsD1_errorMessage instrument=0 status="
                + Acqiris.statusOf("AcqrsD1_calibrate")), Arrays.asList(AcqirisSim.log()));
        assertEquals(AcqirisSim.errorText(Acqiris.statusOf("AcqrsD1_calibrate")), e.getMessage());
    }

    /**
     * When the driver cannot describe the status, or describes it with nothing, the message names the failing
     * call's status, not the status of the description call.
     */
    @Test
    void aMessageTheDriverCannotGiveIsReplacedByOneThatNamesTheStatus() throws DeviceException {
        String fallback = String.format("Acqiris driver status %d (0x%08X), for which the driver gives no description",
                FAILURE, FAILURE);
        record Case(String what, Runnable describe) {}
        List<Case> cases = List.of(
                // a failing call writes 256 unterminated bytes of poison
                new Case("the description fails", () -> AcqirisSim.failCall("AcqrsD1_errorMessage",
                        AcqirisSim.OUT_OF_MEMORY, 1)),
                new Case("the description is empty", () -> AcqirisSim.setErrorText(FAILURE, "")));
        for (Case c : cases) {
            freshDriver();
            openDigitizer();
            AcqirisSim.failCall("AcqrsD1_configMemory", FAILURE, 1);
            c.describe().run();
            DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
            assertEquals(fallback, e.getMessage(), c.what());
            assertEquals(List.of("AcqrsD1_configMemory", "AcqrsD1_errorMessage"), Acqiris.calls(), c.what());
        }
    }

    @Test
    void aDescriptionGivenWithAWarningIsTheMessage() throws DeviceException {
        openDigitizer();
        AcqirisSim.setErrorText(FAILURE, "described with a warning");
        AcqirisSim.failCall("AcqrsD1_configMemory", FAILURE, 1);
        AcqirisSim.failCall("AcqrsD1_errorMessage", WARNING, 1);
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
        assertEquals("described with a warning", e.getMessage());
    }

    @Test
    void aMessageThatFillsTheDriversBufferIsCutWithinIt() throws DeviceException {
        for (Filling filling : FILLINGS) {
            freshDriver();
            openDigitizer();
            AcqirisSim.setErrorText(FAILURE, filling.text());
            AcqirisSim.failCall("AcqrsD1_configMemory", FAILURE, 1);
            DeviceException e = assertThrows(DeviceException.class, () -> digitizer.setSamples(10));
            assertEquals(filling.shown(), e.getMessage(), filling.what());
        }
    }

    @Test
    void theMessageIsTheDriversTextUnchanged() throws DeviceException {
        openDigitizer();
        String text = "Überlauf: 12 % of full scale, \"quoted\"";
        AcqirisSim.setErrorText(FAILURE, text);
        AcqirisSim.failCall("AcqrsD1_configHorizontal", FAILURE, 1);
        assertEquals(text, assertThrows(DeviceException.class, () -> digitizer.setHorizontal(1e-9, 0)).getMessage());
    }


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
        assertEquals(expected, Acqiris.log());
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
        if (model.rawBits() == 16) {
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
        String read = Acqiris.readDataLines().get(0);
        assertEquals("4", Acqiris.field(read, "nbrSegments"));
        assertEquals("50", Acqiris.field(read, "nbrSamplesInSeg"));
        assertEquals("50", Acqiris.field(read, "segmentOffset"));
        assertEquals("64", Acqiris.field(read, "segDescArraySize"));
        assertEquals(String.valueOf(model.rawBits() == 16 ? 640 : 320), Acqiris.field(read, "dataArraySize"));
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
                "AcqrsD1_readData"), Acqiris.calls());
        assertEquals(ACQ_TIMEOUT, AcqirisSim.logStatuses()[1]);
    }

    @Test
    void twoTimedOutWaitsStopTheAcquisitionAndRaiseTheTimeout() throws DeviceException {
        configured(100, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", ACQ_TIMEOUT, 0);
        assertDeviceException(ACQ_TIMEOUT, () -> digitizer.getData(1, 100, 1, 10));
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig",
                "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_stopAcquisition", "AcqrsD1_errorMessage"), Acqiris.calls());
    }

    /** Only the time-out status of a wait is acted on; any other failure is left for the read to decide. */
    @Test
    void aWaitThatFailsOtherwiseIsNotReported() throws DeviceException {
        configured(100, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", FAILURE, 1);
        assertEquals(100, digitizer.getData(1, 100, 1, 10).length);
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo",
                "AcqrsD1_getMemory", "AcqrsD1_readData"), Acqiris.calls());

        AcqirisSim.clearLog();
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", ACQ_TIMEOUT, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", FAILURE, 2);
        assertEquals(100, digitizer.getData(1, 100, 1, 10).length);
        assertEquals(List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig",
                "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo", "AcqrsD1_getMemory",
                "AcqrsD1_readData"), Acqiris.calls());
    }

    /** Sizes that cannot be read safely are refused with a message of the bridge's own, before the driver is asked. */
    @Test
    void impossibleSizesAreRefusedBeforeAnyDriverCall() throws DeviceException {
        configured(100, 2);
        record Size(int samples, int segments) {}
        List<Size> sizes = List.of(new Size(-1, 2), new Size(100, -1), new Size(65536, 65536), new Size(65537, 65535),
                new Size(1, 200_000_000), new Size(Integer.MIN_VALUE, -1));
        for (Size size : sizes) {
            AcqirisSim.clearLog();
            DeviceException e = assertThrows(DeviceException.class,
                    () -> digitizer.getData(1, size.samples(), size.segments(), 1000));
            assertTrue(e.getMessage().startsWith("invalid read of"), e.getMessage());
            assertEquals(List.of(), Acqiris.calls(), size.toString());
        }
    }

    /** Memory values that the driver reports but that cannot size a buffer safely are refused, unread. */
    @Test
    void memoryValuesThatCannotSizeTheReadAreRefused() throws DeviceException {
        record Memory(String what, int samples, int segments, int pad) {}
        List<Memory> reported = List.of(
                new Memory("far fewer raw values than samples x segments", 1, 4, 0),
                new Memory("negative samples", -50, 4, 14),
                new Memory("a negative pad", 50, 4, -14),
                new Memory("more bytes than the driver's 32-bit sizes hold", 1 << 30, 1, 0),
                new Memory("the largest values", Integer.MAX_VALUE, 1, Integer.MAX_VALUE));
        for (Memory memory : reported) {
            freshDriver();
            configured(50, 4);
            AcqirisSim.overrideMemory(memory.samples(), memory.segments());
            AcqirisSim.setSegmentPad(memory.pad());
            DeviceException e = assertThrows(DeviceException.class, () -> digitizer.getData(1, 50, 4, 1000));
            assertFalse(e.getMessage().isEmpty());
            assertFalse(Acqiris.calls().contains("AcqrsD1_readData"), memory.what());
            assertFalse(Acqiris.calls().contains("AcqrsD1_errorMessage"), "the message is the bridge's own");
        }
    }

    @Test
    void aReadOfNothingReturnsAnEmptyArray() throws DeviceException {
        configured(100, 1);
        assertEquals(0, digitizer.getData(1, 0, 1, 1000).length);
        assertEquals("0", Acqiris.field(Acqiris.readDataLines().get(0), "nbrSamplesInSeg"));
    }

    @Test
    void whenTheArrayIsMadeDependsOnTheModel() throws DeviceException {
        // more values than any Java array: the JVM refuses the array, which some models make before acquiring
        configured(100, 1);
        Throwable thrown = assertThrows(Throwable.class, () -> digitizer.getData(1, Integer.MAX_VALUE, 1, 1000));
        if (model.arrayBeforeAcquisition()) {
            assertEquals(OutOfMemoryError.class, thrown.getClass());
            assertEquals(List.of(), Acqiris.calls());
        } else {
            assertEquals(DeviceException.class, thrown.getClass());
            assertTrue(Acqiris.calls().contains("AcqrsD1_acquire"));
            assertFalse(Acqiris.calls().contains("AcqrsD1_readData"));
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
        List<String> reads = Acqiris.readDataLines();
        String first = Acqiris.field(reads.get(0), "rawData");
        if (model.keepsRawBuffer()) {
            for (String read : reads) assertEquals(first, Acqiris.field(read, "rawData"), "the same buffer for every read");
            // a read that needs more room than the first gets a larger buffer, once
            digitizer.configure(5000, 4, 1e-9, 0.0);
            digitizer.getData(1, 5000, 4, 1000);
            digitizer.getData(1, 5000, 4, 1000);
            digitizer.configure(1000, 2, 1e-9, 0.0);
            digitizer.getData(1, 1000, 2, 1000);
            reads = Acqiris.readDataLines();
            String grown = Acqiris.field(reads.get(3), "rawData");
            assertNotEquals(first, grown);
            assertEquals(grown, Acqiris.field(reads.get(4), "rawData"));
            assertEquals(grown, Acqiris.field(reads.get(5), "rawData"), "a smaller read keeps the larger buffer");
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


    @Test
    void everyNativeMethodIsBoundToAnExport() throws Exception {
        int natives = 0;
        for (Class<?> type : digitizer.nativeClasses()) {
            for (java.lang.reflect.Method m : type.getDeclaredMethods()) {
                if (!java.lang.reflect.Modifier.isNative(m.getModifiers())) continue;
                natives++;
                Object target = type.isInstance(digitizer.device()) ? digitizer.device() : type.getConstructor().newInstance();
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

package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import java.util.List;
import java.util.Random;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The long run of a digitizer bridge, in reads of changing shapes; for the DC440 it also follows the kept raw buffer. */
final class DigitizerWorkload implements LongRunTest.Workload {
    static final int[] SAMPLES = {100, 1000, 5000, 20000};
    static final int[] SEGMENTS = {1, 4, 10};
    static final List<String> READ_CALLS = List.of("AcqrsD1_acquire", "AcqrsD1_getInstrumentInfo", "AcqrsD1_getMemory",
        "AcqrsD1_readData");

    private final DigitizerModel model;
    private final Digitizer digitizer;
    private int samples;
    private int segments;
    private String buffer;          // the raw buffer's address in the last read
    private long largestRead;       // raw values of the largest read so far
    private int bufferChanges;

    DigitizerWorkload(DigitizerModel model) {
        this.model = model;
        this.digitizer = model.newDigitizer();
        AcqirisSim.reset();
    }

    @Override
    public void initialize() throws DeviceException {
        assertTrue(digitizer.initialize());
        configure(1000, 1);
        digitizer.setVertical(1, 1.0, 0.0, 3, 0);
        digitizer.setTrigger(0, 0, 10.0);
    }

    @Override
    public void everyShape() throws DeviceException {
        for (int shapeSamples : SAMPLES) {
            for (int shapeSegments : SEGMENTS) {
                configure(shapeSamples, shapeSegments);
                assertEquals(shapeSamples * shapeSegments, digitizer.getData(1, samples, segments, 100).length);
                if (model.keepsRawBuffer()) followBuffer();
            }
        }
        clearFaultsAndLogs();
    }

    private void configure(int samples, int segments) throws DeviceException {
        digitizer.configure(samples, segments, 1e-9, 0.0);
        this.samples = samples;
        this.segments = segments;
    }

    @Override
    public void close() {
        assertTrue(digitizer.close());
    }

    @Override
    public void acquire(int i, Random random) throws DeviceException {
        if (i % 50 == 0) configure(SAMPLES[random.nextInt(SAMPLES.length)], SEGMENTS[random.nextInt(SEGMENTS.length)]);
        double[] waveform = digitizer.getData(1, samples, segments, 100);
        assertEquals(samples * segments, waveform.length);
        if (model.keepsRawBuffer()) followBuffer();
    }

    /**
     * The kept buffer changes exactly when a read needs more room than any before it, failed reads included
     * (the buffer is made ready before the driver reads).
     */
    private void followBuffer() {
        List<String> reads = Acqiris.readDataLines();
        if (reads.isEmpty()) return;
        String read = reads.get(reads.size() - 1);
        String address = Acqiris.field(read, "rawData");
        long needed = Long.parseLong(Acqiris.field(read, "dataArraySize")) / 2;
        boolean grows = needed > largestRead;
        if (buffer != null) assertEquals(grows, !address.equals(buffer), "buffer at " + address + " for " + needed);
        if (buffer != null && grows) bufferChanges++;
        largestRead = Math.max(largestRead, needed);
        buffer = address;
    }

    @Override
    public String injectFault(Random random) {
        String call = READ_CALLS.get(random.nextInt(READ_CALLS.size()));
        AcqirisSim.failCall(call, Acqiris.FAILURE, 1);
        return call;
    }

    @Override
    public void acquireFailing() throws DeviceException {
        try {
            digitizer.getData(1, samples, segments, 100);
        } finally {
            if (model.keepsRawBuffer()) followBuffer();
        }
    }

    @Override
    public void clearFaultsAndLogs() {
        AcqirisSim.clearFaults();
        AcqirisSim.clearLog();
    }

    @Override
    public String summary() {
        return model.keepsRawBuffer() ? "the raw buffer grew " + bufferChanges + " times, to " + largestRead + " values"
                : "";
    }
}

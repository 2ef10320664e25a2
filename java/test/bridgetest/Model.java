package bridgetest;

import java.util.function.Supplier;

/** What the tests know of each digitizer build: where its digitizer is and how it reads. */
final class Model {
    final String name;
    final String resource;
    final int rawBits;
    final boolean keepsRawBuffer;
    final boolean arrayBeforeAcquisition;
    final Supplier<Digitizer> factory;

    Model(String name, String resource, int rawBits, boolean keepsRawBuffer, boolean arrayBeforeAcquisition,
            Supplier<Digitizer> factory) {
        this.name = name;
        this.resource = resource;
        this.rawBits = rawBits;
        this.keepsRawBuffer = keepsRawBuffer;
        this.arrayBeforeAcquisition = arrayBeforeAcquisition;
        this.factory = factory;
    }

    int dataType() {
        return rawBits == 16 ? 1 : 0;
    }

    int bytesPerRaw() {
        return rawBits / 8;
    }
}

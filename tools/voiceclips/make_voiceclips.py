#!/usr/bin/env python3
"""Generates the word clips of the five built-in voices.

Every clip is spoken by espeak-ng (one voice per language), trimmed of leading and
trailing silence and encoded by lame as constant-bit-rate mono MP3 without tags or a
bit reservoir, so that the same tool versions always give the same bytes.

    tools/voiceclips/make_voiceclips.py [--out resources]   # write the clips
    tools/voiceclips/make_voiceclips.py --verify            # regenerate and compare

Layout written below the output folder: vfb/<voice>/<word>.mp3 for the voices en1, de1,
es1, it1, fr1. The packaged "beep" and "pause" sounds that phrases also use are made by
tools/sounds with the other sounds of the package.
"""
import argparse
import array
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import wave

SAMPLE_RATE = 22050
ESPEAK_SPEED = 160  # words per minute
ESPEAK_PITCH = 50
ESPEAK_AMPLITUDE = 120
SILENCE_THRESHOLD = 300  # of 32767; quieter samples at the ends are cut
EDGE_MARGIN = int(0.03 * SAMPLE_RATE)  # kept before the first and after the last sound
LAME_ARGS = ["--quiet", "-m", "m", "--cbr", "-b", "32", "--nores", "-t", "--noreplaygain"]

# Words every voice speaks: the phrase words and the motivation and push messages.
# Numbers "0".."99" are added per voice and spoken as numbers by espeak-ng itself.
PHRASES = {
    "en1": ("en-us", {
        "vorAr": "sit-up", "sitUps": "sit-ups", "toGo0": "to go",
        "toBeatRecord": "to beat your record", "record": "Congratulations, you've set a new record!",
        "rest": "rest now", "getReady": "get ready", "go": "go",
        "hundred": "hundred", "thousand": "thousand",
        "motivation0": "We get your body in shape!",
        "motivation1": "Tough times don't last. Tough people do.",
        "motivation2": "That which does not kill me makes me stronger.",
        "motivation3": "The greatest oak was once a little nut who held its ground.",
        "motivation4": "Quitters never win and winners never quit.",
        "motivation5": "Pain is temporary, pride is forever.",
        "push0": "You can do it!", "push1": "come on", "push2": "You'll make it!",
        "push3": "We're almost there!", "push4": "Scrape the barrel!", "push5": "Crush your record!",
        "push6": "Don't you dare to give up.", "push7": "Smash your record!", "push8": "You can do it!",
        "push9": "Push your limit!",
    }),
    "de1": ("de", {
        "vorAr": "Sit-up", "sitUps": "Sit-ups", "toGo1": "noch",
        "toBeatRecord": "bis zum Rekord", "record": "Glückwunsch, du hast einen neuen Rekord aufgestellt!",
        "rest": "Jetzt Pause", "getReady": "Mach dich bereit", "go": "los",
        "hundred": "hundert", "thousand": "tausend", "ein": "ein",
        "motivation0": "Wir bringen deinen Körper in Form!",
        "motivation1": "Harte Zeiten vergehen. Harte Menschen bleiben.",
        "motivation2": "Was mich nicht umbringt, macht mich stärker.",
        "motivation3": "Die größte Eiche war einst eine kleine Nuss, die standgehalten hat.",
        "motivation4": "Wer aufgibt, gewinnt nie, und Gewinner geben nie auf.",
        "motivation5": "Schmerz vergeht, Stolz bleibt für immer.",
        "push0": "Du schaffst das!", "push1": "Komm schon", "push2": "Du packst das!",
        "push3": "Wir sind fast da!", "push4": "Gib alles!", "push5": "Brich deinen Rekord!",
        "push6": "Wag es nicht aufzugeben.", "push7": "Zerschmettere deinen Rekord!",
        "push8": "Du schaffst das!", "push9": "Geh an deine Grenze!",
    }),
    "es1": ("es", {
        "vorAr": "abdominal", "sitUps": "abdominales", "toGo1": "faltan",
        "toBeatRecord": "para batir tu récord", "record": "¡Enhorabuena, has batido un nuevo récord!",
        "rest": "descansa ahora", "getReady": "prepárate", "go": "ya",
        "hundred": "cientos", "thousand": "mil", "cien": "cien", "ciento": "ciento",
        "500": "quinientos", "900": "novecientos",
        "motivation0": "¡Ponemos tu cuerpo en forma!",
        "motivation1": "Los tiempos difíciles no duran. Las personas fuertes sí.",
        "motivation2": "Lo que no me mata me hace más fuerte.",
        "motivation3": "El roble más grande fue una vez una pequeña bellota que resistió.",
        "motivation4": "Los que abandonan nunca ganan y los ganadores nunca abandonan.",
        "motivation5": "El dolor es temporal, el orgullo es para siempre.",
        "push0": "¡Tú puedes!", "push1": "vamos", "push2": "¡Lo lograrás!",
        "push3": "¡Ya casi estamos!", "push4": "¡Dalo todo!", "push5": "¡Aplasta tu récord!",
        "push6": "Ni se te ocurra rendirte.", "push7": "¡Rompe tu récord!", "push8": "¡Tú puedes!",
        "push9": "¡Supera tu límite!",
    }),
    "it1": ("it", {
        "vorAr": "addominale", "sitUps": "addominali", "toGo0": "rimanenti",
        "toBeatRecord": "per battere il tuo record", "record": "Complimenti, hai stabilito un nuovo record!",
        "rest": "riposa ora", "getReady": "preparati", "go": "via",
        "hundred": "cento", "thousand": "mila", "mille": "mille",
        "motivation0": "Mettiamo il tuo corpo in forma!",
        "motivation1": "I tempi duri non durano. Le persone forti sì.",
        "motivation2": "Ciò che non mi uccide mi rende più forte.",
        "motivation3": "La quercia più grande era una volta una piccola ghianda che ha tenuto duro.",
        "motivation4": "Chi molla non vince mai e chi vince non molla mai.",
        "motivation5": "Il dolore è temporaneo, l'orgoglio è per sempre.",
        "push0": "Ce la puoi fare!", "push1": "forza", "push2": "Ce la farai!",
        "push3": "Ci siamo quasi!", "push4": "Dai tutto!", "push5": "Distruggi il tuo record!",
        "push6": "Non osare arrenderti.", "push7": "Frantuma il tuo record!", "push8": "Ce la puoi fare!",
        "push9": "Supera il tuo limite!",
    }),
    "fr1": ("fr-fr", {
        "vorAr": "abdo", "sitUps": "abdos", "toGo0": "restants",
        "toBeatRecord": "pour battre ton record", "record": "Félicitations, tu as établi un nouveau record !",
        "rest": "repos maintenant", "getReady": "prépare-toi", "go": "partez",
        "hundred": "cent", "thousand": "mille", "et": "et",
        "motivation0": "Nous mettons ton corps en forme !",
        "motivation1": "Les temps durs ne durent pas. Les gens durs, si.",
        "motivation2": "Ce qui ne me tue pas me rend plus fort.",
        "motivation3": "Le plus grand chêne fut un jour un petit gland qui a tenu bon.",
        "motivation4": "Ceux qui abandonnent ne gagnent jamais et les gagnants n'abandonnent jamais.",
        "motivation5": "La douleur est temporaire, la fierté est éternelle.",
        "push0": "Tu peux le faire !", "push1": "allez", "push2": "Tu vas y arriver !",
        "push3": "On y est presque !", "push4": "Donne tout !", "push5": "Écrase ton record !",
        "push6": "Ne t'avise pas d'abandonner.", "push7": "Pulvérise ton record !",
        "push8": "Tu peux le faire !", "push9": "Repousse tes limites !",
    }),
}


def words_of(voice):
    words = {str(n): str(n) for n in range(100)}
    words.update(PHRASES[voice][1])
    return words


def speak(language, text, wav_path):
    subprocess.run(["espeak-ng", "-v", language, "-s", str(ESPEAK_SPEED), "-p", str(ESPEAK_PITCH),
                    "-a", str(ESPEAK_AMPLITUDE), "-w", wav_path, "--", text], check=True)
    with wave.open(wav_path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise SystemExit("espeak-ng gave an unexpected sample format")
        if w.getframerate() != SAMPLE_RATE:
            raise SystemExit("espeak-ng gave an unexpected sample rate")
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def trim(samples):
    loud = [i for i, s in enumerate(samples) if abs(s) > SILENCE_THRESHOLD]
    if not loud:
        return samples
    start = max(0, loud[0] - EDGE_MARGIN)
    end = min(len(samples), loud[-1] + 1 + EDGE_MARGIN)
    return samples[start:end]


def encode(samples, mp3_path):
    wav_path = mp3_path + ".wav"
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        pcm = array.array("h", samples)
        if sys.byteorder != "little":
            pcm.byteswap()
        w.writeframes(pcm.tobytes())
    try:
        subprocess.run(["lame", *LAME_ARGS, wav_path, mp3_path], check=True)
    finally:
        os.remove(wav_path)


def generate(out_dir):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "clip.wav")
        for voice, (language, _) in PHRASES.items():
            folder = os.path.join(out_dir, "vfb", voice)
            if os.path.isdir(folder):
                shutil.rmtree(folder)
            os.makedirs(folder)
            for word, text in sorted(words_of(voice).items()):
                encode(trim(speak(language, text, wav)), os.path.join(folder, word + ".mp3"))


def same_tree(a, b):
    for voice in PHRASES:
        fa, fb = os.path.join(a, "vfb", voice), os.path.join(b, "vfb", voice)
        if not os.path.isdir(fa) or sorted(os.listdir(fa)) != sorted(os.listdir(fb)):
            print("differs: vfb/%s (file list)" % voice)
            return False
        _, mismatch, errors = filecmp.cmpfiles(fa, fb, os.listdir(fb), shallow=False)
        if mismatch or errors:
            print("differs: vfb/%s: %s" % (voice, ", ".join(mismatch + errors)))
            return False
    return True


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "resources"), help="output folder")
    parser.add_argument("--verify", action="store_true",
                        help="regenerate into a scratch folder and compare with --out byte for byte")
    args = parser.parse_args()
    if args.verify:
        with tempfile.TemporaryDirectory() as scratch:
            generate(scratch)
            ok = same_tree(scratch, args.out)
        print("identical" if ok else "NOT identical")
        return 0 if ok else 1
    generate(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
